// panelsim's dialogs: panel configuration, pattern information with its bitmap list, refresh
// speed, palette, simulation mode, VFD pattern colours, and the pattern-folder questions of a load.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>

#include <array>
#include <memory>
#include <string>

#include "dialogs.h"
#include "state.h"

namespace panelsim {

class CDlgProject : public QDialog {
    Q_OBJECT
public:
    CDlgProject(QWidget* parent, ProjectConfig& config);
    void accept() override;
    QSpinBox *com, *seg, *width, *height;
    QLineEdit* dir;
    QCheckBox* defaultMatrix;
    QComboBox* chipFamily;  // kept hidden and disabled: only its index travels

private:
    void MatrixToggled();
    ProjectConfig& c_;
    QWidget* dirRow_;
    QRadioButton *default_, *user_;
};

// The owner-drawn list of pattern bitmaps: thumbnails with their names, 36 pixels a row.
class CBmpListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CBmpListBox(QWidget* parent);
    int AddItem(std::unique_ptr<BMP_File> dib, const std::string& name);
    const CBmpListBoxItem* GetSelectedItem() const;
    std::string GetSelectedName() const;
    // Paints the selected bitmap scaled into the rectangle; where it went is kept in m_rcDrawn.
    void DrawSelected(QPainter& p, const QRect& rect, const QColor& background);
    QRect m_rcDrawn;
    BmpList list;
};

class CDlgSetup : public QDialog {
    Q_OBJECT
public:
    CDlgSetup(QWidget* parent, PatternSetup& setup);
    // Fills the list from the pattern directory; false after "Can not find any BMP file!".
    bool Fill(const std::string& patternDir, const std::string& current);
    void accept() override;
    std::string m_strPatternFile;  // after OK: the directory and the chosen file
    std::string m_strComText, m_strSegText, m_strSizeText;
    CBmpListBox* listBox;
    QSpinBox *x, *y;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    // The right button's menu: "&Import..." (nothing to do) and "&Test", which closes panelsim.
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void CloseMainWindow();
    void SelectionChanged();
    IRect Drawn() const;
    PatternSetup& s_;
    std::string dir_;
    QLabel* size_;
    QLabel *com_, *seg_, *patternDir_;
    QWidget* preview_;
    std::string chosen_;
};

class CSetSpeed : public QDialog {
    Q_OBJECT
public:
    CSetSpeed(QWidget* parent, int periodMs);
    int Period() const;
    QSlider* slider;
    QLabel* label;
};

class CPanelPalette : public QDialog {
    Q_OBJECT
public:
    CPanelPalette(QWidget* parent, bool twoBit);
    void accept() override;
    std::array<QListWidget*, 5> lists;  // background, levels 0..3
    std::array<QLabel*, 5> titles, swatches;
    QCheckBox* ecb;

private:
    void EcbToggled();
    void ShowSwatches();
};

class SimulationMode : public QDialog {
    Q_OBJECT
public:
    SimulationMode(QWidget* parent, int mode, int areaRead);
    int mode() const;
    int areaRead() const { return area->value(); }
    std::array<QRadioButton*, 3> radios;
    QSpinBox* area;
};

class CVFDColor : public QDialog {
    Q_OBJECT
public:
    CVFDColor(QWidget* parent, const std::string& panelPath, int coms, int segs);
    void accept() override;
    QTreeWidget* tree;

private:
    std::string path_;
    std::array<int32_t, 4096> a_{}, b_{};
};

class CVFDSelectColor : public QDialog {
    Q_OBJECT
public:
    CVFDSelectColor(QWidget* parent, int color);
    int color() const;
    QListWidget* list;
};

// The icon of a colour index (the colour lists' 16 x 16 swatches).
QIcon ColorIcon(int index);

// The pattern directory asked for when an old panel file is opened; it cannot be cancelled.
std::string AskPatternDirectory(QWidget* parent, const std::string& offered);
// The missing-pattern question of a load.
MissingReply AskMissingPattern(QWidget* parent, const std::string& oldPath);

} // namespace panelsim
