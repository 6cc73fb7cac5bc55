/*
 * Lays out two lamps in one row, each a caption, a picture and a rate box, and repaints a lamp
 * only when its state changes. The constructor fills the label and box pointers first, because its
 * closing SetLamps call draws through them. Choosing a rate only runs the installed handler, which
 * has to read the boxes itself.
 */
#include "app/led_mtr_bar.h"

#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/string_table.h"
#include "strings/string_ids.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

// Each picture is drawn once, on the first call, since a QPixmap needs the application object to
// exist. Any id other than kBitmapLampLit gives the dark one.
QPixmap LampPicture(int bitmapId)
{
    static const QPixmap lit = [] {
        QPixmap p(16, 16);
        p.fill(QColor(0, 255, 0));
        QPainter painter(&p);
        painter.setPen(QColor(0, 96, 0));
        // A one-pixel pen draws a rectangle one pixel larger than its size, so 15 reaches the last
        // row and column, 15, of the 16.
        painter.drawRect(0, 0, 15, 15);
        return p;
    }();
    static const QPixmap dark = [] {
        QPixmap p(16, 16);
        p.fill(QColor(0, 64, 0));
        QPainter painter(&p);
        painter.setPen(QColor(0, 32, 0));
        painter.drawRect(0, 0, 15, 15);
        return p;
    }();
    return bitmapId == kBitmapLampLit ? lit : dark;
}

CLedMtrBar::CLedMtrBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    // A box's index is the position in this list, so reordering it changes what a chosen index
    // means.
    const int ledRates[kBlinkRates] = {str::kBlinkNone,   str::kBlinkLed18, str::kBlinkLed16,
                                       str::kBlinkLed12, str::kBlinkLed8,  str::kBlinkLed4};
    const int mtrRates[kBlinkRates] = {str::kBlinkNone,   str::kBlinkMtr225, str::kBlinkMtr20,
                                       str::kBlinkMtr15, str::kBlinkMtr10,  str::kBlinkMtr05};
    auto addLamp = [&](int labelText, int pictureId, int comboId, const int* rates, QLabel*& picture,
                       QComboBox*& combo) {
        layout->addWidget(new QLabel(DlgText(labelText), this));
        picture = new QLabel(this);
        SetCtrlId(picture, pictureId);
        layout->addWidget(picture);
        combo = new QComboBox(this);
        SetCtrlId(combo, comboId);
        for (int n = 0; n < kBlinkRates; ++n) combo->addItem(DlgText(rates[n]));
        layout->addWidget(combo);
        // Qt sends activated only for a user's choice, even of the same entry again, not for
        // setCurrentIndex.
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this] {
            if (m_onBlink) m_onBlink();
        });
    };
    addLamp(str::kBarLedLabel, ctl::kLedPicture, ctl::kLedBlink, ledRates, m_led, m_ledBlink);
    addLamp(str::kBarMtrLabel, ctl::kMtrPicture, ctl::kMtrBlink, mtrRates, m_mtr, m_mtrBlink);
    m_ledLit = m_mtrLit = true; // so that the first call paints both
    SetLamps(false, false);
}

void CLedMtrBar::SetLamps(bool ledLit, bool mtrLit)
{
    if (ledLit != m_ledLit) m_led->setPixmap(LampPicture(ledLit ? kBitmapLampLit : kBitmapLampDark));
    if (mtrLit != m_mtrLit) m_mtr->setPixmap(LampPicture(mtrLit ? kBitmapLampLit : kBitmapLampDark));
    m_ledLit = ledLit;
    m_mtrLit = mtrLit;
}
