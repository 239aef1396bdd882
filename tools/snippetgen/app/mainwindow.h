// The main dialog: the code-type combo over the nine pages, the code box, GenCode and CopyCode,
// the language combo; and the About box.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>

#include <string>
#include <vector>

#include "pagewidgets.h"
#include "platform/strings.h"

namespace snippetgen {

class CSnippetgenDlg : public QDialog {
public:
    // `args`: the program's arguments after its name, examined in order.
    explicit CSnippetgenDlg(const std::vector<std::string>& args, plat::LangId startup);

    void ShowSelectedPage();
    void GenerateCode();
    void CopyCode();
    void ChangeLanguage();
    void ApplyLanguage();
    void ShowAbout();

    const std::vector<CMyDialog*>& pages() const { return m_pages; }
    CMyDialog* currentPage() const { return m_pCurPage; }
    const std::string& output() const { return m_strOutput; }
    plat::LangId currentLanguage() const { return m_langCurrent; }
    QComboBox* typeCombo() const { return m_comboType; }
    QComboBox* languageCombo() const { return m_comboLang; }

private:
    void ParseCommandLine(const std::vector<std::string>& args);
    void FillCombo(QComboBox* combo, std::initializer_list<uint32_t> ids);

    std::vector<CMyDialog*> m_pages;
    CMyDialog* m_pCurPage = nullptr;
    QComboBox* m_comboType;
    std::string m_strOutput;
    QPlainTextEdit* m_editCode;
    QComboBox* m_comboLang;
    QWidget* m_pageArea;
    plat::LangId m_langStartup;
    plat::LangId m_langCurrent;
};

// The company the About box names: the customisation module's, when one beside the program gives it.
std::string CompanyName();

} // namespace snippetgen
