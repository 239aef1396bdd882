// archivist: the library manager.
#include "archivistapp.h"
#include "platform/cmdline.h"

int main(int argc, char** argv) {
    plat::InitCommandLine(argc, argv);
    archivist::CArchivistApp app;
    return app.Run(argc, argv);
}
