#include "ui/PlanEditDialog.h"

#include "calendar/Calendar.h"
#include "calendar/Clock.h"
#include "gstreamer/AlertSound.h"
#include "plans/PlanStore.h"
#include "ui/DateRangeDialog.h"
#include "ui/DateTimeDialog.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PlanInput.h"
#include "ui/PlanPageRows.h"

#include "ui/Texts.h"
#include "ui_EverydayPlanDialog.h"
#include "ui_EverymonthPlanDialog.h"
#include "ui_EveryweekPlanDialog.h"
#include "ui_OncePlanDialog.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <type_traits>

namespace sonavell {
namespace {

// A new plan's last firing lies a year back, so it never equals a coming occurrence.
constexpr std::uint32_t kNewPlanLastFiredSeconds = 31'536'000;
// A modified plan's last firing moves back a minute, so that a plan that fired in this
// minute may fire again in it when the edit makes it due now.
constexpr std::uint32_t kModifiedPlanLastFiredSeconds = 60;

std::function<void()>& refusedDropAction()
{
    static std::function<void()> action;
    return action;
}

void refuseDrop()
{
    if (refusedDropAction()) {
        refusedDropAction()();
        return;
    }
    // Plays on a thread of its own; the dialog never waits for it.
    playAlertSound();
}

template <class T>
T* need(QWidget* root, const char* name)
{
    T* widget = root->findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("dialog template lacks control %s", name);
    return widget;
}

QString qtext(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

} // namespace

// What the dialog's controls hold at acceptance, numbers as read (not yet corrected).
struct PlanEditDialog::Entry {
    QString name;
    QString path;
    bool isFolder = false;
    std::int32_t dayOfMonth = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    WeekdayFlags weekdays {};
    bool limitByCount = false;
    std::int32_t limitValue = 0;
    bool randomOrder = false;
    bool limitDateRange = false;
};

PlanEditDialog::PlanEditDialog(PlanKind kind, EditMode mode, int index, PlanStore& plans, const Clock& clock,
                               PlanPageRows& rows, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_mode(kind == PlanKind::once ? EditMode::add : mode)
    , m_index(index)
    , m_plans(plans)
    , m_clock(clock)
    , m_rows(rows)
{
    loadTemplate();
    findControls();
    setAcceptDrops(true);

    connect(m_fileRadio, &QRadioButton::toggled, this, &PlanEditDialog::applyContentChoice);
    connect(m_folderRadio, &QRadioButton::toggled, this, &PlanEditDialog::applyContentChoice);
    connect(m_secondsRadio, &QRadioButton::toggled, this, &PlanEditDialog::applyLimitChoice);
    connect(m_countRadio, &QRadioButton::toggled, this, &PlanEditDialog::applyLimitChoice);
    connect(m_fileButton, &QPushButton::clicked, this, &PlanEditDialog::chooseFile);
    connect(m_folderButton, &QPushButton::clicked, this, &PlanEditDialog::chooseFolder);
    connect(m_okButton, &QPushButton::clicked, this, &PlanEditDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &PlanEditDialog::reject);
    if (m_dateRangeCheck) {
        connect(m_dateRangeCheck, &QCheckBox::toggled, this, &PlanEditDialog::applyDateRangeChoice);
        connect(m_dateRangeButton, &QPushButton::clicked, this, &PlanEditDialog::chooseDateRange);
    }
    if (m_fireAtButton)
        connect(m_fireAtButton, &QPushButton::clicked, this, &PlanEditDialog::chooseDateTime);

    if (m_mode == EditMode::modify)
        openModify();
    else
        openAdd();
}

PlanEditDialog::~PlanEditDialog() = default;

void PlanEditDialog::setRefusedDropAction(std::function<void()> action)
{
    refusedDropAction() = std::move(action);
}

void PlanEditDialog::loadTemplate()
{
    switch (m_kind) {
    case PlanKind::once: {
        Ui::OncePlanDialog ui;
        ui.setupUi(this);
        m_working = OncePlan {};
        break;
    }
    case PlanKind::everyday: {
        Ui::EverydayPlanDialog ui;
        ui.setupUi(this);
        m_working = EverydayPlan {};
        if (m_mode == EditMode::modify)
            setWindowTitle(texts::modifyEverydayTitle());
        break;
    }
    case PlanKind::everyweek: {
        Ui::EveryweekPlanDialog ui;
        ui.setupUi(this);
        m_working = EveryweekPlan {};
        if (m_mode == EditMode::modify)
            setWindowTitle(texts::modifyEveryweekTitle());
        break;
    }
    case PlanKind::everymonth:
    case PlanKind::holiday: { // holidays have their own dialog; never constructed for them
        Ui::EverymonthPlanDialog ui;
        ui.setupUi(this);
        m_working = EverymonthPlan {};
        if (m_mode == EditMode::modify)
            setWindowTitle(texts::modifyEverymonthTitle());
        break;
    }
    }
    if (m_mode == EditMode::modify) {
        // The modify templates differ from the add ones only in title, OK text and id.
        static constexpr int kModifyIds[] = { 0, 163, 165, 164 };
        setProperty("controlId", kModifyIds[int(m_kind) < 4 ? int(m_kind) : 3]);
    }
}

void PlanEditDialog::findControls()
{
    m_nameEdit = need<QLineEdit>(this, "nameEdit");
    m_fileRadio = need<QRadioButton>(this, "fileRadio");
    m_fileEdit = need<QLineEdit>(this, "fileEdit");
    m_fileButton = need<QPushButton>(this, "fileBrowseButton");
    m_folderRadio = need<QRadioButton>(this, "folderRadio");
    m_folderEdit = need<QLineEdit>(this, "folderEdit");
    m_folderButton = need<QPushButton>(this, "folderBrowseButton");
    m_secondsRadio = need<QRadioButton>(this, "secondsRadio");
    m_secondsEdit = need<QLineEdit>(this, "secondsEdit");
    m_countRadio = need<QRadioButton>(this, "countRadio");
    m_countEdit = need<QLineEdit>(this, "countEdit");
    m_sequentialRadio = need<QRadioButton>(this, "sequentialRadio");
    m_randomRadio = need<QRadioButton>(this, "randomRadio");
    m_okButton = need<QPushButton>(this, "okButton");
    m_cancelButton = need<QPushButton>(this, "cancelButton");
    if (m_mode == EditMode::modify)
        m_okButton->setText(texts::modifyButton());

    if (m_kind == PlanKind::once) {
        m_fireAtEdit = need<QLineEdit>(this, "fireAtEdit");
        m_fireAtButton = need<QPushButton>(this, "fireAtButton");
    } else {
        m_hourEdit = need<QLineEdit>(this, "hourEdit");
        m_minuteEdit = need<QLineEdit>(this, "minuteEdit");
        m_dateRangeCheck = need<QCheckBox>(this, "dateRangeCheck");
        m_dateRangeEdit = need<QLineEdit>(this, "dateRangeEdit");
        m_dateRangeButton = need<QPushButton>(this, "dateRangeButton");
    }
    if (m_kind == PlanKind::everyweek) {
        static constexpr const char* kDayNames[7] = {
            "sundayCheck", "mondayCheck", "tuesdayCheck", "wednesdayCheck", "thursdayCheck", "fridayCheck", "saturdayCheck",
        };
        for (int day = 0; day < 7; ++day)
            m_weekdayChecks[std::size_t(day)] = need<QCheckBox>(this, kDayNames[day]);
    }
    if (m_kind == PlanKind::everymonth)
        m_dayEdit = need<QLineEdit>(this, "dayEdit");

    // Dropped files belong to the dialog as a whole, not to the edit under the cursor.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);
}

void PlanEditDialog::openAdd()
{
    m_fileRadio->setChecked(true);
    m_fileEdit->clear();
    m_folderEdit->clear();
    m_secondsRadio->setChecked(true);
    m_secondsEdit->clear();
    m_countEdit->clear();
    m_sequentialRadio->setChecked(true);
    applyContentChoice();
    applyLimitChoice();

    const SystemTime now = m_clock.localTime();
    if (m_kind == PlanKind::once) {
        m_fireAt = now;
        m_fireAt.wHour = 23;
        m_fireAt.wMinute = 50;
        m_fireAt.wSecond = 0;
        m_fireAt.wMilliseconds = 0;
        showFireAt();
        return;
    }
    if (m_kind == PlanKind::everyweek) {
        for (int day = 0; day < 7; ++day)
            m_weekdayChecks[std::size_t(day)]->setChecked(day >= 1 && day <= 5);
    }
    // The time of day stays as it is; only the dates are ever compared.
    m_range = { now, now };
    m_dateRangeCheck->setChecked(false);
    applyDateRangeChoice();
    showDateRange();
    m_hourEdit->clear();
    m_minuteEdit->clear();
    if (m_dayEdit)
        m_dayEdit->clear();
}

void PlanEditDialog::openModify()
{
    auto open = [this](auto& working) {
        using Plan = std::decay_t<decltype(working)>;
        if constexpr (!std::is_same_v<Plan, OncePlan>) {
            const std::vector<Plan>& list = m_plans.listOf<Plan>();
            if (m_index < 0 || std::size_t(m_index) >= list.size())
                return;
            working = list[std::size_t(m_index)];
            m_nameEdit->setText(qtext(working.name.str()));
            m_hourEdit->setText(QString::number(working.hour));
            m_minuteEdit->setText(QString::number(working.minute));
            if constexpr (std::is_same_v<Plan, EverymonthPlan>)
                m_dayEdit->setText(QString::number(working.dayOfMonth));
            if constexpr (std::is_same_v<Plan, EveryweekPlan>) {
                for (std::size_t day = 0; day < 7; ++day)
                    m_weekdayChecks[day]->setChecked(working.weekdays[day] != 0);
            }

            const PlanContent& content = working.content;
            const QString path = qtext(content.contentPath.str());
            (content.isFolder ? m_folderEdit : m_fileEdit)->setText(path);
            (content.isFolder ? m_folderRadio : m_fileRadio)->setChecked(true);
            (content.limitByCount ? m_countEdit : m_secondsEdit)->setText(QString::number(content.limitValue));
            (content.limitByCount ? m_countRadio : m_secondsRadio)->setChecked(true);
            (content.randomOrder ? m_randomRadio : m_sequentialRadio)->setChecked(true);

            m_range = working.dateRange;
            m_dateRangeCheck->setChecked(working.limitDateRange);
        }
    };
    std::visit(open, m_working);
    applyContentChoice();
    applyLimitChoice();
    applyDateRangeChoice();
    showDateRange();
}

void PlanEditDialog::applyContentChoice()
{
    const bool folder = m_folderRadio->isChecked();
    m_fileEdit->setEnabled(!folder);
    m_fileButton->setEnabled(!folder);
    m_folderEdit->setEnabled(folder);
    m_folderButton->setEnabled(folder);
    // A single file has no order to choose.
    m_sequentialRadio->setEnabled(folder);
    m_randomRadio->setEnabled(folder);
}

void PlanEditDialog::applyLimitChoice()
{
    const bool byCount = m_countRadio->isChecked();
    m_secondsEdit->setEnabled(!byCount);
    m_countEdit->setEnabled(byCount);
}

void PlanEditDialog::applyDateRangeChoice()
{
    if (!m_dateRangeCheck)
        return;
    const bool limited = m_dateRangeCheck->isChecked();
    m_dateRangeEdit->setEnabled(limited);
    m_dateRangeButton->setEnabled(limited);
}

void PlanEditDialog::chooseFile()
{
    const QString path = FileDialog::getOpenMp3File(this);
    if (!path.isEmpty())
        m_fileEdit->setText(path);
}

void PlanEditDialog::chooseFolder()
{
    const QString path = FileDialog::getExistingFolder(this, texts::chooseMusicFolder());
    if (!path.isEmpty())
        m_folderEdit->setText(path);
}

void PlanEditDialog::chooseDateRange()
{
    DateRangeDialog dialog(m_range, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_range = dialog.range();
    showDateRange();
}

void PlanEditDialog::chooseDateTime()
{
    DateTimeDialog dialog(m_fireAt, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_fireAt = dialog.value();
    showFireAt();
}

void PlanEditDialog::showDateRange()
{
    if (m_dateRangeEdit)
        m_dateRangeEdit->setText(qtext(formatDateRange(m_range)));
}

void PlanEditDialog::showFireAt()
{
    if (m_fireAtEdit)
        m_fireAtEdit->setText(qtext(formatDateTime(m_fireAt)));
}

void PlanEditDialog::handleDroppedPath(const QString& dropped)
{
    const QString path = cutText(dropped, kPathInputChars);
    if (!path.isEmpty() && QFileInfo(path).isDir())
        m_folderEdit->setText(path);
    else if (hasMp3Extension(path))
        m_fileEdit->setText(path);
    else
        refuseDrop();
}

void PlanEditDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PlanEditDialog::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PlanEditDialog::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    handleDroppedPath(urls.constFirst().toLocalFile());
}

PlanEditDialog::Entry PlanEditDialog::readEntry() const
{
    Entry entry;
    entry.name = cutText(m_nameEdit->text(), kNameInputChars);
    entry.isFolder = m_folderRadio->isChecked();
    entry.path = cutText((entry.isFolder ? m_folderEdit : m_fileEdit)->text(), kPathInputChars);
    if (m_dayEdit)
        entry.dayOfMonth = readUnsignedNumber(m_dayEdit->text());
    if (m_hourEdit) {
        entry.hour = readUnsignedNumber(m_hourEdit->text());
        entry.minute = readUnsignedNumber(m_minuteEdit->text());
    }
    for (std::size_t day = 0; day < 7; ++day) {
        if (m_weekdayChecks[day])
            entry.weekdays[day] = m_weekdayChecks[day]->isChecked();
    }
    entry.limitByCount = m_countRadio->isChecked();
    entry.limitValue = readUnsignedNumber((entry.limitByCount ? m_countEdit : m_secondsEdit)->text());
    entry.randomOrder = !m_sequentialRadio->isChecked();
    entry.limitDateRange = m_dateRangeCheck && m_dateRangeCheck->isChecked();
    return entry;
}

void PlanEditDialog::accept()
{
    Entry entry = readEntry();

    if (entry.name.isEmpty()) {
        m_nameEdit->setFocus();
        MessageBox::error(this, texts::nameEmpty());
        return;
    }
    if (m_kind == PlanKind::everyweek) {
        bool anyDay = false;
        for (bool day : entry.weekdays)
            anyDay = anyDay || day;
        if (!anyDay) {
            MessageBox::error(this, texts::noWeekdaySelected());
            return;
        }
    }
    const QFileInfo content(entry.path);
    // A folder plan needs a folder; a file plan only needs something to exist there.
    const bool contentFound = !entry.path.isEmpty() && (entry.isFolder ? content.isDir() : content.exists());
    if (!contentFound) {
        QLineEdit* pathEdit = entry.isFolder ? m_folderEdit : m_fileEdit;
        pathEdit->setFocus();
        pathEdit->selectAll();
        MessageBox::error(this, texts::contentMissing());
        return;
    }

    entry.dayOfMonth = correctDayOfMonth(entry.dayOfMonth);
    entry.hour = correctHour(entry.hour);
    entry.minute = correctMinute(entry.minute);
    entry.limitValue = correctLimitValue(entry.limitValue, entry.limitByCount);
    entry.randomOrder = entry.isFolder && entry.randomOrder;

    if (m_mode == EditMode::modify) {
        const std::size_t size = m_plans.size(m_kind);
        if (m_index < 0 || std::size_t(m_index) >= size) {
            reject();
            return;
        }
    }
    std::visit([&](const auto& working) { store(working, entry); }, m_working);
    QDialog::accept();
}

template <class Plan>
void PlanEditDialog::store(const Plan& working, const Entry& entry)
{
    Plan record = m_mode == EditMode::add ? Plan {} : working;
    setText(record.name, entry.name.toStdU16String());
    setText(record.content.contentPath, entry.path.toStdU16String());
    record.content.isFolder = entry.isFolder;
    record.content.limitByCount = entry.limitByCount;
    record.content.limitValue = entry.limitValue;
    record.content.randomOrder = entry.randomOrder;

    if constexpr (std::is_same_v<Plan, OncePlan>) {
        record.fireAt = m_fireAt;
        record.fireAt.wSecond = 0;
        record.fireAt.wMilliseconds = 0;
    } else {
        record.hour = entry.hour;
        record.minute = entry.minute;
        if constexpr (std::is_same_v<Plan, EveryweekPlan>)
            record.weekdays = entry.weekdays;
        if constexpr (std::is_same_v<Plan, EverymonthPlan>)
            record.dayOfMonth = entry.dayOfMonth;
        record.limitDateRange = entry.limitDateRange;
        record.dateRange = m_range;
    }

    if (m_mode == EditMode::add) {
        record.disabled = false;
        if constexpr (!std::is_same_v<Plan, OncePlan>) {
            record.lastFiredAt = subtractSeconds(m_clock.localTime(), kNewPlanLastFiredSeconds);
            record.nextFireAt = SystemTime {};
        }
        m_plans.append(std::move(record));
        m_rows.appendRow();
        return;
    }

    if constexpr (!std::is_same_v<Plan, OncePlan>) {
        // From the value read at opening: a firing while the dialog was open does not count.
        record.lastFiredAt = subtractSeconds(working.lastFiredAt, kModifiedPlanLastFiredSeconds);
        const Plan& target = m_plans.listOf<Plan>()[std::size_t(m_index)];
        // The enabled state is the page's business, and the next occurrence the scheduler's.
        record.disabled = target.disabled;
        record.nextFireAt = target.nextFireAt;
        m_plans.replace(std::size_t(m_index), std::move(record));
        m_rows.updateRow(m_index);
    }
}

} // namespace sonavell
