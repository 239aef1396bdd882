// The font sample: its window text drawn centred on one line in a chosen face and point size, in
// chosen text and background colours, so the user sees a colour category as the editor draws it.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

namespace controls {

// The logical font height of a point size on a device: minus points x pixels per inch / 72,
// rounded to the nearest as the platform's multiply-divide does.
int SampleFontHeight(int points, int pixelsPerInch);

class COwnerDrawText : public QWidget {
public:
    explicit COwnerDrawText(const QString& text = {}, QWidget* parent = nullptr);

    // Colours are 0x00BBGGRR.
    void SetSample(const QString& face, int points, uint32_t textColour, uint32_t backColour);
    void setText(const QString& text);
    QString text() const { return text_; }
    QString Face() const { return face_; }
    int Points() const { return points_; }
    uint32_t TextColour() const { return textColour_; }
    uint32_t BackColour() const { return backColour_; }
    // The font a paint uses.
    QFont SampleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString face_ = "Fixedsys";
    int points_ = 12;
    uint32_t textColour_;
    uint32_t backColour_;
};

} // namespace controls
