// The OEM brand: the optional customisation module "brandkit.dll" beside the program renames the
// company, the product, the main window class and file suffixes. Without it the IDE runs under
// its own brand.
//
// The module's entries, each optional, in C form (texts are UTF-8):
//   void GetCompanyName(char* company, int companySize, char* prefix, int prefixSize)
//   void GetCompanyURLAndAddr(char* web, int webSize, char* postal, int postalSize)
//   void GetSupportLanguage(char* text, int size)
//   void GetPrjSuffix(char* first, int firstSize, char* second, int secondSize)
//   void GetIDEVersion(char* text, int size)
//   void ShowAboutDlg(const char* versionLine)
//   int  GetAvailableDevice(), NeedPinforge(), IsCustomerAboutDlg(), NeedICPButton(),
//        ApplicationLook(), RemoveMenuCustomer(void* menu)
//   const char* GetMCUInfoFileSuffix(), APPWndClassName(), GetXTPFileSuffix(),
//        GetDataFileSuffix(), GetCFGFileSuffix(), GetDRVFileSuffix()
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shellapp {

struct OemBrand {
    int m_bPcNameChanged = 0;
    int m_bOwnBrand = 1;
    int m_bNeedPinforge = 0;
    int m_bCustomAboutDlg = 0;
    int m_bNeedIcpButton = 1;
    std::string m_strPrefix = "QX";
    std::string m_strCompany = "Varnel";
    std::string m_strCompanyFullName;
    std::string m_strWebAddress, m_strPostalAddress;
    std::string m_strSupportLanguage;
    std::string m_strPrjSuffix, m_strPrjSuffix2;
    std::string m_strWndClassName;  // empty: no class name given
    bool m_bHasWndClassName = false;
    std::string m_strXtpSuffix;
    std::string m_strDataSuffix;
    std::string m_strCfgSuffix = "CFG";
    std::string m_strDrvSuffix = "DRV";
    std::string m_strEncSuffix = "ENC";
    std::string m_strIdeVersion;
    int m_nAppLookDefault = 213;
    int m_nAvailableDevice = 0;
    int (*m_pfnRemoveMenuCustomer)(void* menu) = nullptr;
    void (*m_pfnShowAboutDlg)(const char* versionLine) = nullptr;
};

// The process's one record.
OemBrand& Brand();
inline bool OwnBrand() { return Brand().m_bOwnBrand != 0; }

// Reads "brandkit.dll" from programDir into the record (the module is never freed). Without the
// module the record keeps its own-brand defaults.
void LoadOemModule(OemBrand& brand, const std::string& programDir);

// The brand text filter: the names of the own brand become the OEM brand's.
std::string ApplyBrandTextFilter(std::string_view text, const OemBrand& brand, std::string_view programStem);
// The filter of the process's brand, only under an OEM brand.
std::string BrandText(std::string_view text);

// String-table texts with the brand's chip-file, driver and database suffixes.
std::string LoadCfgSuffixedString(uint32_t id, const OemBrand& brand);
std::string ApplyDrvSuffix(std::string_view text, const OemBrand& brand);
std::string GetEncSuffixText(const OemBrand& brand);

// The main window class: "Oakmere" under the own brand, else the module's (or, when it gives
// none, a name of the brand's own so that two brands never take each other for the IDE).
std::string MainWindowClassName(const OemBrand& brand);
// "Benchline" under the own brand, else the prefix followed by "-IDE".
std::string ProfileName(const OemBrand& brand);
// "Varnel" under the own brand, else the brand's company.
std::string RegistryCompany(const OemBrand& brand);

} // namespace shellapp
