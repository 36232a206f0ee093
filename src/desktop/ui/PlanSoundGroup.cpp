/*
 * Edits the sound settings of one plan and puts them into a short text. setSound() fills the rows
 * and keeps the whole given sound in m_given; sound() starts from that copy and overwrites the
 * gain, the fades and the chime, so setSound() must come first where the other settings are to
 * survive. The chime radios carry the numeric values of PlanSound::Chime as their button ids, and
 * both directions cast between the two. planSoundText() uses none of the widgets, just the sound
 * passed to it.
 */
#include "ui/PlanSoundGroup.h"

#include "ui/FileDialog.h"
#include "ui/Texts.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace sonavell {
namespace {

// One decimal matches the tenths that sound() reads back. The arrows move by 0.5, but a typed
// value may be any tenth within the range.
QDoubleSpinBox* spinBox(QWidget* parent, const char* name, double low, double high, const QString& suffix)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(suffix);
    return box;
}

int tenths(double value)
{
    return int(std::lround(value * 10));
}

// Seconds with at most one decimal, as the file writes them.
QString secondsText(int ms)
{
    // Whole seconds drop the decimal: 2000 gives "2", 1500 gives "1.5".
    return QString::number(ms / 1000.0, 'f', ms % 1000 == 0 ? 0 : 1);
}

} // namespace

PlanSoundGroup::PlanSoundGroup(QWidget* parent)
    : QGroupBox(texts::soundGroupTitle(), parent)
{
    setObjectName(QStringLiteral("soundGroup"));
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_gain = spinBox(this, "gainBox", PlanSound::kMinGainTenths / 10.0, PlanSound::kMaxGainTenths / 10.0, QStringLiteral(" dB"));
    m_fadeIn = spinBox(this, "fadeInBox", 0, PlanSound::kMaxFadeMs / 1000.0, texts::secondsSuffix());
    m_fadeOut = spinBox(this, "fadeOutBox", 0, PlanSound::kMaxFadeMs / 1000.0, texts::secondsSuffix());
    form->addRow(texts::soundGain(), m_gain);
    form->addRow(texts::soundFadeIn(), m_fadeIn);
    form->addRow(texts::soundFadeOut(), m_fadeOut);

    // Radio buttons rather than a list: each choice is read out by its own name.
    m_chime = new QButtonGroup(this);
    auto* choices = new QHBoxLayout;
    const QString names[] = {texts::chimeNone(), texts::chimeBuiltIn(), texts::chimeFile()};
    const char* objectNames[] = {"chimeNoneRadio", "chimeBuiltInRadio", "chimeFileRadio"};
    // The index becomes the button id and must equal the PlanSound::Chime value of that choice;
    // reordering the names alone would store the wrong chime.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(names[i], this);
        radio->setObjectName(QLatin1String(objectNames[i]));
        m_chime->addButton(radio, i);
        choices->addWidget(radio);
    }
    choices->addStretch(1);
    // Checked before the signal is connected, as applyChimeChoice() uses the path box and its
    // button, which do not exist yet.
    m_chime->button(0)->setChecked(true);
    m_chimeFile = new QLineEdit(this);
    m_chimeFile->setObjectName(QStringLiteral("chimeFileEdit"));
    m_chimeFile->setAccessibleName(texts::chimeFileName());
    m_chimeButton = new QPushButton(QStringLiteral("…"), this);
    m_chimeButton->setObjectName(QStringLiteral("chimeFileButton"));
    m_chimeButton->setAccessibleName(texts::chooseChimeFileName());
    m_chimeButton->setMaximumWidth(32);
    auto* chimeRow = new QHBoxLayout;
    chimeRow->addWidget(m_chimeFile, 1);
    chimeRow->addWidget(m_chimeButton);
    form->addRow(texts::soundChime(), choices);
    form->addRow(QString(), chimeRow);

    connect(m_chime, &QButtonGroup::idToggled, this, &PlanSoundGroup::applyChimeChoice);
    connect(m_chimeButton, &QPushButton::clicked, this, &PlanSoundGroup::chooseChimeFile);
    applyChimeChoice();
}

void PlanSoundGroup::setSound(const PlanSound& sound)
{
    // Kept whole, so that sound() can hand back the settings that have no row here.
    m_given = sound;
    m_gain->setValue(sound.gainTenthsDb / 10.0);
    m_fadeIn->setValue(sound.fadeInMs / 1000.0);
    m_fadeOut->setValue(sound.fadeOutMs / 1000.0);
    m_chime->button(int(sound.chime))->setChecked(true);
    m_chimeFile->setText(sound.chime == PlanSound::Chime::file ? QString::fromStdU16String(sound.chimePath) : QString());
    // Called directly too, because checking a radio that is already checked emits no signal.
    applyChimeChoice();
}

PlanSound PlanSoundGroup::sound() const
{
    PlanSound sound = m_given;
    // Dropped first, so that a path comes back only with a file chime.
    sound.chimePath.clear();
    sound.gainTenthsDb = std::clamp(tenths(m_gain->value()), PlanSound::kMinGainTenths, PlanSound::kMaxGainTenths);
    // Tenths of a second times 100 are milliseconds: 1.5 s gives 15, then 1500.
    sound.fadeInMs = std::clamp(tenths(m_fadeIn->value()) * 100, 0, PlanSound::kMaxFadeMs);
    sound.fadeOutMs = std::clamp(tenths(m_fadeOut->value()) * 100, 0, PlanSound::kMaxFadeMs);
    // checkedId() is -1 when no radio is checked; the clamp turns that into 0, the first choice.
    sound.chime = PlanSound::Chime(std::clamp(m_chime->checkedId(), 0, 2));
    if (sound.chime == PlanSound::Chime::file) {
        sound.chimePath = m_chimeFile->text().trimmed().toStdU16String();
        // A path of nothing but blanks is empty after the trimming and counts as no path.
        if (sound.chimePath.empty())
            sound.chime = PlanSound::Chime::none;
    }
    return sound;
}

QRadioButton* PlanSoundGroup::chimeChoice(PlanSound::Chime chime) const
{
    return qobject_cast<QRadioButton*>(m_chime->button(int(chime)));
}

void PlanSoundGroup::applyChimeChoice()
{
    // Reads the group rather than the signal's arguments: one change of choice emits two toggles,
    // one for the radio left and one for the radio taken.
    const bool file = m_chime->checkedId() == int(PlanSound::Chime::file);
    m_chimeFile->setEnabled(file);
    m_chimeButton->setEnabled(file);
}

void PlanSoundGroup::chooseChimeFile()
{
    const QString path = FileDialog::getOpenChimeFile(this);
    // An empty path leaves the text as it was.
    if (!path.isEmpty())
        m_chimeFile->setText(path);
}

QString planSoundText(const PlanSound& sound)
{
    if (sound.isDefault())
        return texts::soundDefault();
    QStringList parts;
    // QString::number() writes no plus sign, so a boost gets one here: 35 gives "+3.5 dB", -60
    // gives "-6 dB". Settings at zero add no part.
    if (sound.gainTenthsDb != 0)
        parts << QStringLiteral("%1 dB").arg(sound.gainTenthsDb > 0 ? QStringLiteral("+") + QString::number(sound.gainTenthsDb / 10.0)
                                                                     : QString::number(sound.gainTenthsDb / 10.0));
    if (sound.fadeInMs != 0)
        parts << texts::soundFadeInText().arg(secondsText(sound.fadeInMs));
    if (sound.fadeOutMs != 0)
        parts << texts::soundFadeOutText().arg(secondsText(sound.fadeOutMs));
    if (sound.chime == PlanSound::Chime::builtIn)
        parts << texts::chimeBuiltInText();
    else if (sound.chime == PlanSound::Chime::file)
        parts << texts::chimeFileText().arg(QString::fromStdU16String(sound.chimePath));
    return parts.join(texts::soundPartSeparator());
}

} // namespace sonavell
