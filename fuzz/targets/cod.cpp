// COD program files: the one reader (formats/codfile), the option digest's report and checksum lines; the EV option converter's
// reader and the option file it writes, from the registers read or through the QX48C10 model.
#include "codfile/codfile.h"
#include "digest_run.h"
#include "evfuse/evfuse.h"
#include "optmodel/model.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        codfile::Head head;
        std::vector<codfile::Entry> dir;
        codfile::Read(fuzz::Bytes(data, size), &head, &dir);
    }
    optdigest::Digest& digest = fuzz::TheDigest();
    std::string path = fuzz::WriteScratch("in.cod", fuzz::Bytes(data, size));
    digest.DumpCodOption(path.c_str());
    char out[optdigest::Digest::kCheckSumBuffer];
    digest.GetCheckSum(1, path.c_str(), "QX48C10", out);

    static const std::string chip = fuzz::ReadSource("chips/plain/QX48C10.cfg.txt");
    evfuse::CodOptions cod;
    if (evfuse::ReadCod(fuzz::Bytes(data, size), &cod) == evfuse::CodError::None) {
        evfuse::BuildEvOptionFile(cod, nullptr);
        optmodel::Model m;
        m.ReadChipText(chip);
        evfuse::MapToEvCode(cod, m);
        evfuse::BuildEvOptionFile(cod, &m);
    }
    return 0;
}
