#pragma once
// The "声音" group of the plan dialogs: how the plan's bell sounds beside the global volume,
// one row a setting (gain, fade-in, fade-out, the chime before the content), so that a later
// setting is one more row.

#include "playback/PlanSound.h"

#include <QGroupBox>

class QButtonGroup;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sonavell {

class PlanSoundGroup final : public QGroupBox {
    Q_OBJECT
public:
    explicit PlanSoundGroup(QWidget* parent = nullptr);

    void setSound(const PlanSound& sound);
    // What the rows say now. A file chime with no path is no chime.
    PlanSound sound() const;

    QDoubleSpinBox* gainBox() const { return m_gain; }
    QDoubleSpinBox* fadeInBox() const { return m_fadeIn; }
    QDoubleSpinBox* fadeOutBox() const { return m_fadeOut; }
    QRadioButton* chimeChoice(PlanSound::Chime chime) const;
    QLineEdit* chimeFileEdit() const { return m_chimeFile; }
    QPushButton* chimeFileButton() const { return m_chimeButton; }

private:
    void applyChimeChoice();
    void chooseChimeFile();

    QDoubleSpinBox* m_gain = nullptr;
    QDoubleSpinBox* m_fadeIn = nullptr;
    QDoubleSpinBox* m_fadeOut = nullptr;
    QButtonGroup* m_chime = nullptr;
    QLineEdit* m_chimeFile = nullptr;
    QPushButton* m_chimeButton = nullptr;
    // What the plan has beyond this group's fields (overlap, class, speech, zones...): kept.
    PlanSound m_given;
};

// "−6 dB，渐入 1.5 秒，渐出 2 秒，提示音：和弦"; "默认" for the default sound.
QString planSoundText(const PlanSound& sound);

} // namespace sonavell
