/*
 * Edits a copy of the school's calendar: its day types, the type of each weekday and an optional
 * rotation of weeks. Between operations the newest choices live only in the combo boxes. So an
 * operation first calls takeChoices() to bring them into m_calendar, then changes m_calendar, then
 * rebuilds the widgets from it; rebuilding first would lose the choices. calendar() gives the
 * result, and nothing here writes it to a file. A separate function puts a calendar into one line
 * of Chinese text.
 */
#include "ui/DayTypesDialog.h"

#include "editing/EditedRecord.h"
#include "ui/CalendarPage.h"
#include "schedule/SchoolCalendarEdits.h"
#include "ui/DatePicker.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QScrollArea>
#include <QVBoxLayout>

#include <set>

namespace sonavell {
namespace {

// Maps a display position to a weekday number. Arrays in the calendar are indexed by weekday with
// 0 for Sunday, so position 0 gives 1 (Monday) and position 6 gives 0.
constexpr std::array<unsigned, 7> kMondayFirst {1, 2, 3, 4, 5, 6, 0};

// An empty string stands for "no type". A null combo box and one with nothing selected give it as
// well.
std::u16string choiceOf(const QComboBox* choice)
{
    // Item 0 is "no type"; the others carry their type's name.
    return choice && choice->currentIndex() > 0 ? choice->currentData().toString().toStdU16String() : std::u16string();
}

// The names of the periodic plans whose keys are among `keys`, in list order.
QStringList planNames(const PlanStore& plans, const std::vector<std::string>& keys)
{
    const std::set<std::string> wanted(keys.begin(), keys.end());
    QStringList names;
    const auto collect = [&](const auto& list) {
        for (const auto& plan : list) {
            // A key is made from the plan's kind together with the plan, so the lambda takes the
            // kind from the element type of each list.
            if (wanted.contains(planKey(kKindOf<std::decay_t<decltype(plan)>>, plan)))
                names << QString::fromStdU16String(std::u16string(plan.name.view()));
        }
    };
    collect(recordsOf<EverydayPlan>(plans));
    collect(recordsOf<EveryweekPlan>(plans));
    collect(recordsOf<EverymonthPlan>(plans));
    return names;
}

} // namespace

DayTypesDialog::DayTypesDialog(const SchoolCalendar& calendar, const PlanStore& plans, QDate today, QWidget* parent)
    : QDialog(parent)
    , m_calendar(calendar)
    , m_plans(plans)
{
    setObjectName(QStringLiteral("dayTypesDialog"));
    setWindowTitle(texts::dayTypesTitle());

    auto* typesGroup = new QGroupBox(texts::dayTypesGroup(), this);
    m_types = new QListWidget(typesGroup);
    m_types->setObjectName(QStringLiteral("dayTypeList"));
    m_types->setAccessibleName(texts::dayTypesGroup());
    m_name = new QLineEdit(typesGroup);
    m_name->setObjectName(QStringLiteral("dayTypeNameEdit"));
    m_name->setPlaceholderText(texts::dayTypeNameHint());
    m_name->setAccessibleName(texts::dayTypeNameHint());
    auto* add = new QPushButton(texts::addDayType(), typesGroup);
    add->setObjectName(QStringLiteral("addDayTypeButton"));
    auto* rename = new QPushButton(texts::renameDayType(), typesGroup);
    rename->setObjectName(QStringLiteral("renameDayTypeButton"));
    auto* remove = new QPushButton(texts::deleteDayType(), typesGroup);
    remove->setObjectName(QStringLiteral("deleteDayTypeButton"));
    connect(add, &QPushButton::clicked, this, [this] { addType(m_name->text()); });
    connect(rename, &QPushButton::clicked, this, [this] { renameSelected(m_name->text()); });
    connect(remove, &QPushButton::clicked, this, &DayTypesDialog::deleteSelected);
    // Selecting a type puts its name in the field, so renaming starts from the present name.
    connect(m_types, &QListWidget::currentTextChanged, m_name, &QLineEdit::setText);
    auto* typeButtons = new QHBoxLayout;
    typeButtons->addWidget(add);
    typeButtons->addWidget(rename);
    typeButtons->addWidget(remove);
    auto* typesLayout = new QVBoxLayout(typesGroup);
    typesLayout->addWidget(m_types, 1);
    typesLayout->addWidget(m_name);
    typesLayout->addLayout(typeButtons);

    auto* weekdayGroup = new QGroupBox(texts::weekdayDefaultsGroup(), this);
    auto* weekdayLayout = new QGridLayout(weekdayGroup);
    weekdayLayout->setVerticalSpacing(2);
    for (int row = 0; row < 7; ++row) {
        const unsigned weekday = kMondayFirst[std::size_t(row)];
        auto* choice = new QComboBox(weekdayGroup);
        choice->setObjectName(QStringLiteral("weekdayChoice%1").arg(weekday));
        choice->setAccessibleName(texts::weekdayName(weekday));
        // Stored by weekday number, not by row: the combo box in the last row is m_weekdays[0].
        m_weekdays[weekday] = choice;
        weekdayLayout->addWidget(new QLabel(texts::weekdayName(weekday), weekdayGroup), row, 0);
        weekdayLayout->addWidget(choice, row, 1);
    }

    auto* rotationGroup = new QGroupBox(this);
    m_rotation = new QCheckBox(texts::rotationCheck(), rotationGroup);
    m_rotation->setObjectName(QStringLiteral("rotationCheck"));
    m_anchor = new QDateEdit(rotationGroup);
    m_anchor->setObjectName(QStringLiteral("rotationAnchor"));
    prepareDatePicker(m_anchor);
    m_anchor->setAccessibleName(texts::rotationAnchor());
    m_weekCount = new QSpinBox(rotationGroup);
    m_weekCount->setObjectName(QStringLiteral("rotationWeeks"));
    // At least one week, so the spin box cannot ask for a rotation without rows.
    m_weekCount->setRange(1, kMaxRotationWeeks);
    m_weekCount->setAccessibleName(texts::rotationWeeks());
    m_holidayWeeksCount = new QCheckBox(texts::rotationHolidayWeeksCount(), rotationGroup);
    m_holidayWeeksCount->setObjectName(QStringLiteral("holidayWeeksCountCheck"));
    // One row of choices a week, in a grid that scrolls past a few weeks.
    m_rotationArea = new QScrollArea(rotationGroup);
    m_rotationArea->setObjectName(QStringLiteral("rotationWeeksArea"));
    m_rotationArea->setWidgetResizable(true);
    m_rotationArea->setMinimumHeight(110);
    m_rotationArea->setFocusPolicy(Qt::NoFocus);
    auto* grid = new QWidget(m_rotationArea);
    m_rotationGrid = new QGridLayout(grid);
    m_rotationGrid->setVerticalSpacing(2);
    // Row 0 holds the weekday headings and column 0 is left for the week labels, hence the + 1
    // here and in showRotationRows().
    for (int column = 0; column < 7; ++column)
        m_rotationGrid->addWidget(new QLabel(texts::weekdayName(kMondayFirst[std::size_t(column)]), grid), 0, column + 1,
                                  Qt::AlignCenter);
    m_rotationArea->setWidget(grid);
    auto* rotationRow = new QHBoxLayout;
    rotationRow->addWidget(m_rotation);
    rotationRow->addSpacing(12);
    rotationRow->addWidget(new QLabel(texts::rotationAnchor(), rotationGroup));
    rotationRow->addWidget(m_anchor);
    rotationRow->addWidget(new QLabel(texts::rotationWeeks(), rotationGroup));
    rotationRow->addWidget(m_weekCount);
    rotationRow->addWidget(m_holidayWeeksCount);
    rotationRow->addStretch(1);
    auto* rotationLayout = new QVBoxLayout(rotationGroup);
    rotationLayout->addLayout(rotationRow);
    rotationLayout->addWidget(m_rotationArea, 1);
    const auto applyRotationChoice = [this] {
        const bool on = m_rotation->isChecked();
        for (QWidget* control : std::initializer_list<QWidget*> {m_anchor, m_weekCount, m_holidayWeeksCount, m_rotationArea})
            control->setEnabled(on);
    };
    connect(m_rotation, &QCheckBox::toggled, this, applyRotationChoice);
    // The rows are read before they are rebuilt. Going from 3 weeks to 2 still stores all three,
    // but the next read sees only two rows, so going back to 3 gives an empty third week.
    connect(m_weekCount, &QSpinBox::valueChanged, this, [this] {
        takeChoices();
        showRotationRows();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in the name field adds, rather than closing the dialog.
    for (QPushButton* button : buttons->findChildren<QPushButton*>())
        button->setAutoDefault(false);
    connect(m_name, &QLineEdit::returnPressed, this, [this] { addType(m_name->text()); });

    auto* top = new QHBoxLayout;
    top->addWidget(typesGroup, 1);
    top->addWidget(weekdayGroup);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(rotationGroup, 1);
    layout->addWidget(buttons);

    if (m_calendar.rotation) {
        m_anchor->setDate(qdateOf(m_calendar.rotation->anchor));
        m_holidayWeeksCount->setChecked(m_calendar.rotation->holidayWeeksCount);
    } else {
        // A new rotation starts in the current week.
        m_anchor->setDate(today.addDays(-(today.dayOfWeek() - 1)));
    }
    m_rotation->setChecked(m_calendar.rotation.has_value());
    // Called by hand because toggled is sent only on a change. The box starts unticked, so for a
    // calendar without a rotation no signal would come and the controls would stay enabled.
    applyRotationChoice();
    showCalendar();
}

// Gives null for a week that has no row, which choiceOf accepts. The weekday wraps, so 7 means
// Sunday like 0.
QComboBox* DayTypesDialog::rotationChoice(int week, unsigned weekday) const
{
    return week >= 0 && std::size_t(week) < m_rotationChoices.size() ? m_rotationChoices[std::size_t(week)][weekday % 7]
                                                                      : nullptr;
}

// If `current` is empty or not among the day types, the selection stays on item 0, "no type", and
// the next takeChoices() stores it so.
void DayTypesDialog::fillChoice(QComboBox* choice, const std::u16string& current) const
{
    choice->clear();
    choice->addItem(texts::noDayType());
    for (const std::u16string& type : m_calendar.dayTypes) {
        // The name is stored as the item's data too, and choiceOf reads it from there.
        choice->addItem(QString::fromStdU16String(type), QString::fromStdU16String(type));
        if (type == current)
            choice->setCurrentIndex(choice->count() - 1);
    }
}

void DayTypesDialog::showCalendar()
{
    // Clearing the list deletes its items, so the selected name is copied first and looked up
    // again afterwards. A renamed type is not found by its old name, which is why renameSelected
    // sets the row itself.
    const QString selected = m_types->currentItem() ? m_types->currentItem()->text() : QString();
    m_types->clear();
    for (const std::u16string& type : m_calendar.dayTypes)
        m_types->addItem(QString::fromStdU16String(type));
    if (const auto found = m_types->findItems(selected, Qt::MatchExactly); !found.isEmpty())
        m_types->setCurrentItem(found.constFirst());
    for (unsigned weekday = 0; weekday < 7; ++weekday)
        fillChoice(m_weekdays[weekday], m_calendar.weekdayTypes[weekday]);
    // Without the blocker setValue could run the handler that reads the old rows back into
    // m_calendar. When the dialog opens on a 3-week rotation there are no rows yet, so the stored
    // weeks would be wiped.
    const QSignalBlocker quiet(m_weekCount);
    // Without a rotation two empty weeks are offered; a rotation that has no weeks still gets one
    // row.
    m_weekCount->setValue(m_calendar.rotation ? std::max<int>(1, int(m_calendar.rotation->weeks.size())) : 2);
    showRotationRows();
}

void DayTypesDialog::showRotationRows()
{
    // Deleting a widget also takes it out of its parent and the layout, so the new rows can use
    // the same cells.
    for (auto& week : m_rotationChoices) {
        for (QComboBox* choice : week)
            delete choice;
    }
    // Found by object name, so the weekday headings, which are labels in the same grid but have no
    // such name, stay.
    for (QLabel* label : m_rotationArea->widget()->findChildren<QLabel*>(QStringLiteral("rotationWeekLabel")))
        delete label;
    m_rotationChoices.assign(std::size_t(m_weekCount->value()), {});
    QWidget* grid = m_rotationArea->widget();
    for (int week = 0; week < m_weekCount->value(); ++week) {
        auto* label = new QLabel(texts::rotationWeek(week + 1), grid);
        label->setObjectName(QStringLiteral("rotationWeekLabel"));
        m_rotationGrid->addWidget(label, week + 1, 0);
        for (int column = 0; column < 7; ++column) {
            const unsigned weekday = kMondayFirst[std::size_t(column)];
            auto* choice = new QComboBox(grid);
            choice->setObjectName(QStringLiteral("rotationChoice%1_%2").arg(week).arg(weekday));
            std::u16string current;
            // A week beyond those stored starts with no types: going from 2 weeks to 3 fills two
            // rows from the calendar and leaves the third empty.
            if (m_calendar.rotation && std::size_t(week) < m_calendar.rotation->weeks.size())
                current = m_calendar.rotation->weeks[std::size_t(week)][weekday];
            fillChoice(choice, current);
            choice->setAccessibleName(texts::rotationWeek(week + 1) + QLatin1Char(' ') + texts::weekdayName(weekday));
            m_rotationGrid->addWidget(choice, week + 1, column + 1);
            m_rotationChoices[std::size_t(week)][weekday] = choice;
        }
    }
}

// With the rotation box unticked this also drops the rotation from m_calendar, so a showCalendar()
// after it starts from two empty weeks.
void DayTypesDialog::takeChoices()
{
    m_calendar = calendar();
}

SchoolCalendar DayTypesDialog::calendar() const
{
    // Starts from m_calendar, so whatever has no choice on the dialog is carried over unchanged.
    SchoolCalendar calendar = m_calendar;
    for (unsigned weekday = 0; weekday < 7; ++weekday)
        calendar.weekdayTypes[weekday] = choiceOf(m_weekdays[weekday]);
    if (!m_rotation->isChecked()) {
        calendar.rotation.reset();
        return calendar;
    }
    WeekRotation rotation;
    rotation.anchor = calendarDateOf(m_anchor->date());
    rotation.holidayWeeksCount = m_holidayWeeksCount->isChecked();
    // The number of weeks comes from the rows, not from the spin box. While a change of the spin
    // box is handled it already shows the new number, but the rows are still the old ones.
    rotation.weeks.resize(m_rotationChoices.size());
    for (int week = 0; week < int(m_rotationChoices.size()); ++week) {
        for (unsigned weekday = 0; weekday < 7; ++weekday)
            rotation.weeks[std::size_t(week)][weekday] = choiceOf(rotationChoice(week, weekday));
    }
    calendar.rotation = std::move(rotation);
    return calendar;
}

// Expects a name that is already trimmed. Names are compared exactly, so two that differ only in
// case count as different.
bool DayTypesDialog::nameAcceptable(const QString& name)
{
    if (name.isEmpty()) {
        MessageBox::error(this, texts::dayTypeNameEmpty());
        return false;
    }
    const std::u16string type = name.toStdU16String();
    if (std::find(m_calendar.dayTypes.begin(), m_calendar.dayTypes.end(), type) != m_calendar.dayTypes.end()) {
        MessageBox::error(this, texts::dayTypeNameTaken().arg(name));
        return false;
    }
    return true;
}

bool DayTypesDialog::addType(const QString& typed)
{
    const QString name = typed.trimmed();
    // Done before the name is checked, so a refused name still leaves m_calendar with the current
    // choices.
    takeChoices();
    if (!nameAcceptable(name))
        return false;
    m_calendar.dayTypes.push_back(name.toStdU16String());
    showCalendar();
    // The new type was appended, so its row is the last one. Selected after showCalendar(), which
    // rebuilds the list.
    m_types->setCurrentRow(m_types->count() - 1);
    return true;
}

bool DayTypesDialog::renameSelected(const QString& typed)
{
    const QListWidgetItem* item = m_types->currentItem();
    if (!item)
        return false;
    const QString name = typed.trimmed();
    // An unchanged name counts as success. It has to be caught here, since nameAcceptable would
    // find the type itself and report the name as taken.
    if (name == item->text())
        return true;
    takeChoices();
    if (!nameAcceptable(name))
        return false;
    // Uses the item's text for the last time: showCalendar() below deletes the item.
    renameDayType(m_calendar, item->text().toStdU16String(), name.toStdU16String());
    // Read before the list is rebuilt. Renaming keeps the type's place, so the same row is
    // selected again.
    const int row = m_types->currentRow();
    showCalendar();
    m_types->setCurrentRow(row);
    return true;
}

bool DayTypesDialog::deleteSelected()
{
    const QListWidgetItem* item = m_types->currentItem();
    if (!item)
        return false;
    // Comes before the uses are counted, so a choice just made in a combo box is included in the
    // numbers of the question.
    takeChoices();
    // A copy, still needed after the question has been answered.
    const std::u16string type = item->text().toStdU16String();
    const DayTypeUses uses = usesOfDayType(m_calendar, type);
    // A type without uses is deleted without asking.
    if (uses.any()) {
        QString question = texts::confirmDeleteDayType()
                               .arg(item->text())
                               .arg(uses.weekdays)
                               .arg(uses.rotationCells)
                               .arg(uses.overrides)
                               .arg(uses.plans.size());
        // Plans tied to this type alone are counted a second time and listed by name, after the
        // general numbers.
        if (!uses.plansOfItAlone.empty()) {
            question += texts::deleteDayTypeRingsEverywhere().arg(uses.plansOfItAlone.size());
            question += QLatin1Char('\n') + planNames(m_plans, uses.plansOfItAlone).join(texts::reasonSeparator());
        }
        // Declining leaves the type in place; only the choices taken above have gone into
        // m_calendar.
        if (!MessageBox::question(this, question))
            return false;
    }
    removeDayType(m_calendar, type);
    showCalendar();
    return true;
}

// With types A and B and Monday set to A the result is "日类型：A、B；周默认：周一 A". The wording is fixed
// Chinese and does not follow the program's language.
QString calendarSummary(const SchoolCalendar& calendar)
{
    // Indexed by weekday number, so it starts with Sunday although the days are listed from
    // Monday.
    static const char16_t* const kDays[7] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
    QStringList types;
    for (const std::u16string& type : calendar.dayTypes)
        types << QString::fromStdU16String(type);
    QStringList weekdays;
    for (unsigned weekday : kMondayFirst) {
        // Weekdays without a type are left out; if none has one, 无 stands in their place.
        if (!calendar.weekdayTypes[weekday].empty())
            weekdays << QString::fromUtf16(kDays[weekday]) + QLatin1Char(' ')
                    + QString::fromStdU16String(calendar.weekdayTypes[weekday]);
    }
    QString text = QStringLiteral("日类型：") + (types.isEmpty() ? QStringLiteral("无") : types.join(QStringLiteral("、")))
        + QStringLiteral("；周默认：") + (weekdays.isEmpty() ? QStringLiteral("无") : weekdays.join(QStringLiteral("，")));
    if (calendar.rotation) {
        text += QStringLiteral("；轮换：%1 周，自 %2").arg(calendar.rotation->weeks.size())
                    .arg(qdateOf(calendar.rotation->anchor).toString(QStringLiteral("yyyy-MM-dd")));
        QStringList weeks;
        for (const auto& week : calendar.rotation->weeks) {
            QStringList days;
            // A day without a type becomes "-", so a week always has seven fields from Monday on.
            // A on workdays only reads "A/A/A/A/A/-/-".
            for (unsigned weekday : kMondayFirst)
                days << (week[weekday].empty() ? QStringLiteral("-") : QString::fromStdU16String(week[weekday]));
            weeks << days.join(QLatin1Char('/'));
        }
        text += QStringLiteral("（") + weeks.join(QStringLiteral("；")) + QStringLiteral("）");
    }
    return text;
}

} // namespace sonavell
