/*
 * Builds the wizard page where the fields of the scenario's source get their roles. Setting Wiz
 * reads the stored field rows and the source's own fields into the wizard's scenario field
 * collection; under another program's lock that read can wait until the lock ends. LoadFieldLists
 * then fills the available list and the role lists from each field's choice letter. Transfers move
 * a field between the available tree and a role list, setting or clearing its choice and
 * renumbering the positions of that role. Next reads any waiting fields, then checks the role
 * counts against the analysis rule of the calc type. Every handler returns early while no wizard
 * is attached.
 */
#include "wizard/frmQuarn_Fields.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "CurrentDatabase.h"
#include "shell/ProgramInfo.h"
#include "ScenarioQueries.h"
#include "shell/modMerivox.h"
#include "services/ErrorBoundary.h"
#include "services/HelpTopics.h"
#include "ui/UiServices.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "wizard/AnalysisCatalog.h"
#include "wizard/CZantelsPropWiz.h"
#include "wizard/FieldRowDelegate.h"
#include "wizard/frmIgnore.h"
#include "wizard/frmQuarn_SelectTable.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The field of a role list row: kept as the row's data, so a name holding
// " - (" reads back whole.
std::string NameOfRow(const QListWidgetItem* row) { return row->data(kFieldNameRole).toString().toStdString(); }

// Adds a field's row to a role list.
void AddRow(QListWidget* list, const CScenarioField& field) {
    // The second column carries the type text. Its leading '#' is what Numeric later tests, so a
    // type code the switch does not list gets an empty column and never counts as numeric.
    AddFieldRow(list, Q(field.Name()), Q(frmQuarn_Fields::GetFieldTypeText(field.FieldType())));
}

// The field of that name (without regard to case), or null.
ScenarioFieldPtr FindField(const CZantelsPropWiz& wiz, const std::string& name) {
    // A linear scan in which the first match wins. It keeps the same field from being added twice
    // and maps a list row back to its collection entry.
    for (const ScenarioFieldPtr& field : *wiz.ScenarioFields())
        if (vb::EqualsNoCase(field->Name(), name)) return field;
    return nullptr;
}

// The current row counts only while it is also selected. After the selection is cleared, the
// current row stays but this gives -1.
int Highlighted(const QListWidget* list) {
    const int row = list->currentRow();
    return row >= 0 && list->item(row)->isSelected() ? row : -1;
}

// Needs a row within the list's range, since the item is used without a check.
void Highlight(QListWidget* list, int row) {
    list->setCurrentRow(row);
    list->item(row)->setSelected(true);
}

void Notify(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly | ui::vbCritical, program::kAppTitle); }

// Reads the text made by GetFieldTypeText: "#, Long" is numeric, while "Date/Time" and an empty
// text are not.
bool Numeric(const std::string& typeText) { return !typeText.empty() && typeText[0] == '#'; }

// Field types a table offers for analysis: Yes/No, the number types, Date/Time and Text.
bool Offered(int type) { return (type >= dao::dbBoolean && type <= dao::dbDate) || type == dao::dbText; }

// The fields of the source table (kind 0) or query (1), none for another
// kind; false, with the message shown, when the source cannot be opened.
bool OpenSourceFields(const dao::DatabasePtr& db, const std::string& source, int16_t kind, dao::FieldsPtr& fields) {
    // Any other kind returns true with `fields` left null, so the caller lists no source fields
    // but still applies the stored rows.
    if (kind != 0 && kind != 1) return true;
    try {
        fields = kind == 0 ? db->TableDefs()->Item(source)->Fields() : db->QueryDefs()->Item(source)->Fields();
        return true;
    } catch (const vb::VbError& e) {
        // Another program's lock is no fault of the source: the page waits for it.
        if (e.Number() == dao::err::kLocked) throw;
        // Any other error is shown with its number and description. Returning false makes
        // AddSourceFields stop before it touches the source order or the collection.
        ui::MsgBox(std::string(kind == 0 ? "Unable to open the specified table: '"
                                         : "Unable to open the specified querydef: '") +
                       source + "'\r\n" + std::to_string(e.Number()) + ": " + e.Description(),
                   ui::vbOKOnly, program::kAppTitle);
        return false;
    }
}

}  // namespace

// --- the window (its controls: frmQuarn_FieldsWindow.cpp) -----------------------------------------

frmQuarn_Fields::frmQuarn_Fields(QWidget* parent, RuleOf ruleOf) : CWizardPage(parent), ruleOf_(ruleOf) {
    // All construction steps run under one guard named after the load event. The wizard is
    // attached later through Wiz, so no field is read here.
    Guarded("frmQuarn_Fields:Form_Load", [this] {
        setObjectName("frmQuarn_Fields");
        setWindowTitle("Zelk Statistics Field Selection");
        setProperty("HelpContextID", help::kWizardFields);
        MakeRoleLists();
        LayOut();
        SetTabOrder();
        Wire();
    });
}

frmQuarn_Fields::~frmQuarn_Fields() {
    Guarded("frmQuarn_Fields:Form_Unload", [this] {
        // A read still waiting goes with the page: a save must not count it done.
        if (wiz_ && WaitsForLock()) wiz_->FieldsReadWaiting([] { return false; });
        wiz_ = nullptr;
    });
}

void frmQuarn_Fields::Wiz(CZantelsPropWiz* wiz) {
    Guarded("frmQuarn_Fields:Property Set Wiz", [&] {
        // Binds the page once: a second call, or a null wizard, is ignored. wiz_ is set before
        // GetScenarioFields, because that method returns at once while wiz_ is null. If the read
        // waits for a lock, the lists are filled with what is present and filled again by the late
        // read.
        if (wiz_ || !wiz) return;
        Loading(true);
        wiz_ = wiz;
        txtScenario_Description_->setText(Q(wiz_->Scenario_Description()));
        lblCalcType_->setText(Q(wiz_->CalcType()));
        lblTable_->setText(Q(wiz_->Table()));
        GetScenarioFields(true);
        LoadFieldLists();
        // The calc type is compared without regard to case, so "crosstab" also gives "Row Fields".
        fraGroupFields_->setTitle(vb::EqualsNoCase(wiz_->CalcType(), "Crosstab") ? "Row Fields" : "Group Fields");
        // The frame stays in its place; an analysis that takes no weight greys it out.
        fraWeightField_->setEnabled(ruleOf_(wiz_->CalcType()).weight);
        Loading(false);
    });
}

// --- types and frames -----------------------------------------------------------------------------

std::string frmQuarn_Fields::GetFieldTypeText(int type) {
    // Codes whose text starts with '#' are the ones the page treats as numeric; for example, 4
    // gives "#, Long". A code not listed, such as 9, gives an empty text.
    ProcScope scope(ErrStack(), "frmQuarn_Fields:GetFieldTypeText");
    switch (type) {
        case 1:
            return "Yes/No";
        case 2:
            return "#, Byte";
        case 3:
            return "#, Integer";
        case 4:
            return "#, Long";
        case 5:
            return "#, Currency";
        case 6:
            return "#, Single";
        case 7:
            return "#, Double";
        case 8:
            return "Date/Time";
        case 10:
            return "Text";
        case 16:
            return "#, Big Integer";
        case 18:
            return "Char";
        case 19:
            return "#, Numeric";
        case 20:
            return "#, Decimal";
        case 21:
            return "#, Float";
        case 22:
            return "Time";
        default:
            return {};
    }
}

// An unknown calc type gets a rule with valueMin 0 and every other member at its declared default.
store::RoleRule frmQuarn_Fields::CatalogueRule(const std::string& calcType) {
    const store::AnalysisDef* analysis = store::FindAnalysis(calcType);
    return analysis ? analysis->roles : store::RoleRule{.valueMin = 0};
}

// Frame 0 stands for an unknown analysis. The frame selects both the stacked widget's page and the
// row of kFrameWords.
int frmQuarn_Fields::GetFieldFrame(const std::string& calcType) {
    ProcScope scope(ErrStack(), "frmQuarn_Fields:GetFieldFrame");
    const store::AnalysisDef* analysis = store::FindAnalysis(calcType);
    return analysis ? catalog::Entry(analysis->id).fieldFrame : 0;
}

// --- reading the fields ---------------------------------------------------------------------------

void frmQuarn_Fields::GetScenarioFields(bool loadStored) {
    Guarded("frmQuarn_Fields:GetScenarioFields", [&] {
        // ReadWhenUnlocked returns true when the read ran now. Its callback gets `late` true when
        // it runs after the lock ends; the lists are already shown by then, so they are loaded
        // again.
        if (!store::CurrentDatabase() || !wiz_) return;
        // Under another program's lock the page says it waits and fills its
        // lists when the lock ends.
        const bool read =
            ReadWhenUnlocked("frmQuarn_Fields:GetScenarioFields",
                             "Another program holds the database locked: the fields are read when it lets go.",
                             [this, loadStored](bool late) {
                                 AddSourceFields(loadStored);
                                 if (late) LoadFieldLists();
                             });
        // An empty function tells the wizard nothing waits. Otherwise the wizard gets a retry that
        // returns whether the read is done by now.
        wiz_->FieldsReadWaiting(read ? std::function<bool()>() : [this] { return ReadWaitingNow(); });
    });
}

// Everything is read from the file before the collection changes, so that a
// lock met on the way leaves it as it was.
void frmQuarn_Fields::AddSourceFields(bool loadStored) {
    dao::DatabasePtr db = store::CurrentDatabase();
    if (!db || !wiz_) return;
    // Passes 0 instead of the scenario id when stored roles are not wanted, as after a change of
    // source.
    const std::vector<StoredRow> stored = ReadStoredRows(db, loadStored ? wiz_->Scenario_ID() : 0);
    const std::string& source = wiz_->Table();
    const int16_t kind = TableOrQueryKind(db, source);
    dao::FieldsPtr fields;
    if (!OpenSourceFields(db, source, kind, fields)) return;
    // Cleared only after the source opened, so a failed open keeps the earlier order that
    // Quarn_UnSelectField places rows by.
    sourceOrder_.clear();
    if (fields)
        for (const dao::FieldPtr& field : *fields) sourceOrder_.push_back(field->Name());
    std::vector<std::string> dropped;
    std::vector<UntakenRole> untaken;
    AddStoredFields(stored, fields, dropped, untaken);
    if (fields) AddOtherFields(stored, *fields, kind == 0);
    SayLeftOut(source, dropped, untaken);
}

// Names are compared by the page, never written into SQL.
std::vector<frmQuarn_Fields::StoredRow> frmQuarn_Fields::ReadStoredRows(const dao::DatabasePtr& db, int32_t id) {
    // The rows are read through a read-only snapshot. A blank choice becomes an empty role and a
    // Null position becomes 0, so a row with neither still yields a field without a role at
    // position 0.
    std::vector<StoredRow> stored;
    dao::RecordsetPtr rs = db->OpenRecordset(store::GetFieldListSQL(id), dao::dbOpenSnapshot, dao::dbReadOnly);
    for (; !rs->Eof(); rs->MoveNext()) {
        // A row written by another program may leave the role or position empty.
        const vb::Variant choice = rs->Fields("FieldDef_Choice")->Value();
        const vb::Variant position = rs->Fields("FieldDef_Ordinal_Position")->Value();
        stored.push_back({rs->Fields("FieldDef_Name")->Value().ToString(),
                          IsBlank(choice) ? std::string() : vb::CStr(choice),
                          position.IsNull() ? 0 : position.ToLong()});
    }
    rs->Close();
    return stored;
}

void frmQuarn_Fields::AddStoredFields(const std::vector<StoredRow>& stored, const dao::FieldsPtr& fields,
                                      std::vector<std::string>& dropped, std::vector<UntakenRole>& untaken) {
    // Each stored row is handled in turn. A name the source lacks goes to `dropped`, and a name
    // already in the collection is skipped. The role is judged by its first letter against the
    // analysis rule; a refused role is recorded in upper case and the field is added without it.
    // The source's spelling of the name is used, and the type is kept as the decimal text of its
    // code.
    CScenarioFields& collection = *wiz_->ScenarioFields();
    const store::RoleRule rule = ruleOf_(wiz_->CalcType());
    for (const StoredRow& row : stored) {
        dao::FieldPtr field;
        if (fields && fields->Contains(row.name)) field = fields->Item(row.name);
        if (!field) {
            dropped.push_back(row.name);
            continue;
        }
        if (FindField(*wiz_, field->Name())) continue;
        // A role the analysis does not take is refused: the field is
        // offered again, and the refusal said.
        const bool taken = row.choice.empty() || store::TakesRole(rule, row.choice[0]);
        if (!taken) untaken.push_back({vb::UCase(row.choice), field->Name()});
        collection.Add(field->Name(), taken ? row.choice : std::string(), std::to_string(field->Type()), row.position,
                       field->Name());
    }
}

void frmQuarn_Fields::AddOtherFields(const std::vector<StoredRow>& stored, dao::Fields& fields, bool table) {
    // The remaining source fields are added with no role at position 0. For a table, only the
    // offered types are added; for a query, every field is added.
    for (const dao::FieldPtr& field : fields) {
        if (table && !Offered(field->Type())) continue;
        bool isStored = false;
        for (const StoredRow& row : stored) isStored = isStored || vb::EqualsNoCase(row.name, field->Name());
        if (isStored || FindField(*wiz_, field->Name())) continue;
        wiz_->ScenarioFields()->Add(field->Name(), "", std::to_string(field->Type()), 0, field->Name());
    }
}

// Said, not silently lost: the next save no longer stores them.
void frmQuarn_Fields::SayLeftOut(const std::string& source, const std::vector<std::string>& dropped,
                                 const std::vector<UntakenRole>& untaken) const {
    // Joins names with ", ", so {"A", "B"} gives "A, B" and an empty list gives "".
    auto list = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
        return text;
    };
    if (!dropped.empty())
        ui::MsgBox("These fields of the scenario are not in its source '" + source +
                       "' and are left out: " + list(dropped) + ". Saving the scenario removes them.",
                   ui::vbOKOnly | ui::vbExclamation, program::kAppTitle);
    // One box a role, in the order the roles were met.
    std::vector<std::string> roles;
    // Collects each role once, in first-met order. Refusals X(a), W(b), X(c) give two boxes: X
    // naming a and c, then W naming b.
    for (const UntakenRole& u : untaken)
        if (std::find(roles.begin(), roles.end(), u.role) == roles.end()) roles.push_back(u.role);
    for (const std::string& role : roles) {
        std::vector<std::string> names;
        for (const UntakenRole& u : untaken)
            if (u.role == role) names.push_back(u.name);
        // The role is never empty here: only a non-empty choice can be refused.
        const std::string name = store::RoleName(role[0]);
        const bool one = names.size() == 1;
        ui::MsgBox("The analysis " + wiz_->CalcType() + " takes no " + name + " field. The scenario's " + name +
                       (one ? " field " : " fields ") + list(names) + (one ? " is" : " are") +
                       " offered among the available fields; saving the scenario removes " + (one ? "its " : "their ") +
                       name + " role.",
                   ui::vbOKOnly | ui::vbExclamation, program::kAppTitle);
    }
}

void frmQuarn_Fields::LoadFieldLists() {
    Guarded("frmQuarn_Fields:LoadFieldLists", [&] {
        // frame_ is kept for later checks. All lists are cleared first, so calling this again
        // rebuilds them from the collection alone.
        frame_ = wiz_ ? GetFieldFrame(wiz_->CalcType()) : 0;
        frames_->setCurrentIndex(frame_);
        for (const RoleList& r : roles_) r.list->clear();
        lvwAvailableFields_->clear();
        if (!wiz_) return;
        QList<QTreeWidgetItem*> available;
        for (const ScenarioFieldPtr& field : *wiz_->ScenarioFields()) {
            // The role is upper-cased before it is compared. A "C" field appears in independent
            // list 6 and in comparison lists 5, 2 and 4, and an "X" field appears in independent
            // lists 1 to 5. Any other letter puts the field in no list.
            const std::string role = vb::UCase(field->Choice());
            if (role == "G") {
                AddRow(lisGroupFields_, *field);
            } else if (role == "C") {
                AddRow(lisIndependentFields_[6], *field);
                for (int i : {5, 2, 4}) AddRow(lisComparisonField_[i], *field);
            } else if (role == "X") {
                for (int i = 1; i <= 5; ++i) AddRow(lisIndependentFields_[i], *field);
            } else if (role == "Y") {
                AddRow(lisDependentField_[3], *field);
            } else if (role == "W") {
                AddRow(lisWeightField_, *field);
            } else if (role.empty()) {
                auto* row = new CListViewItem;
                row->setText(0, Q(field->Name()));
                row->setText(1, Q(GetFieldTypeText(field->FieldType())));
                available.push_back(row);
            }
        }
        lvwAvailableFields_->addTopLevelItems(available);
        // The first row is chosen so that the arrows and keys have a field to act on.
        if (lvwAvailableFields_->topLevelItemCount() > 0) {
            lvwAvailableFields_->setCurrentItem(lvwAvailableFields_->topLevelItem(0));
            lvwAvailableFields_->topLevelItem(0)->setSelected(true);
        }
    });
}

// --- the role checks ------------------------------------------------------------------------------

namespace {

// How each frame's lists name a missing role, and the compare fields a
// frame asks for exactly (two factors of a two-way analysis).
struct FrameWords {
    // Holds the wording of a missing compare role; empty means the frame asks for no compare
    // field.
    const char* compare;
    bool dependentValues;  // its value fields are the dependent ones
    // Non-zero means the frame needs exactly this many compare fields, used as both minimum and
    // maximum.
    int compareExact;
};
// Indexed by frame number, 0 to 6. For example, frame 4 asks for exactly two compare fields and
// names its values "Dependent".
const FrameWords kFrameWords[] = {{"", false, 0},
                                  {"", false, 0},
                                  {"Compare field", true, 0},
                                  {"", false, 0},
                                  {"2 Comparison fields", true, 2},
                                  {"Column field", false, 0},
                                  {"At least one Comparison field", false, 0}};

}  // namespace

frmQuarn_Fields::RoleCounts frmQuarn_Fields::CountRoles(int frame) const {
    // Sums the rows of every list of that role that belongs to frame 0 or to the given frame.
    auto count = [&](std::string_view role) {
        int n = 0;
        for (const RoleList& r : roles_)
            if (r.role == role && (r.frame == 0 || r.frame == frame)) n += r.list->count();
        return n;
    };
    return {count("G"), count("C"), count("X"), count("Y"), count("W")};
}

// The first role the analysis lacks, in the order the checks run, or an
// empty text; `suffix` false for a message that stands without " must be assigned.".
std::string frmQuarn_Fields::MissingRole(int frame, const store::RoleRule& rule, const RoleCounts& n, bool& suffix) {
    // The checks run in this order: groups, the crosstab weight case, compare minimum and maximum,
    // value minimum and maximum, and dependent. With compareMin 1 on frame 4, compareMin becomes
    // max(1, 2) = 2. One compare field then gives "2 Comparison fields", and three give "No more
    // than 2 Comparison fields".
    const FrameWords& words = kFrameWords[frame];
    const int compareMin = std::max<int>(rule.compareMin, words.compareExact);
    suffix = true;
    if (n.groups < rule.groupMin) return "At least one Row field";
    // In frame 5, a weight with no value field gets a full sentence, so no suffix is added.
    if (frame == 5 && n.values == 0 && n.weights == 1) {
        suffix = false;
        return "Weight field requires a value field. Or, you can make the Weight field a Value field and use the Sum "
               "Crosstab option.";
    }
    if (n.compares < compareMin) {
        // A frame without a compare list names none: the later checks run.
        if (*words.compare) return words.compare;
    } else if (words.compareExact > 0 && n.compares > words.compareExact) {
        return "No more than " + std::to_string(words.compareExact) + " Comparison fields";
    }
    // valueMin 1 gives "Independent (X) field"; valueMin 3 gives "At least 3 Independent (X)
    // fields".
    if (n.values < rule.valueMin) {
        if (words.dependentValues) return "At least one Dependent field";
        return rule.valueMin == 1 ? "Independent (X) field"
                                  : "At least " + std::to_string(rule.valueMin) + " Independent (X) fields";
    }
    // The count is over the rule's most: the text is ended with a period and no suffix is added.
    if (std::string most = store::ValueFieldsBeyondMost(rule, n.values); !most.empty()) {
        suffix = false;
        return most + ".";
    }
    if (rule.y && n.dependents < 1) return "Dependent (Y) field";
    return {};
}

// The refusal of one more value field than the analysis takes, said when
// the field is added, in the words of the check at Next and of the run.
std::string frmQuarn_Fields::BeyondMost(const std::string& role) const {
    // Applies only to X, and only on a frame from 1 to 6. It asks with the count the list would
    // have after the add: with two X fields present, it passes 3.
    if (!wiz_ || role != "X") return {};
    const int f = frame_ >= 0 && frame_ <= 6 ? frame_ : 0;
    if (f == 0) return {};
    return store::ValueFieldsBeyondMost(ruleOf_(wiz_->CalcType()), CountRoles(f).values + 1);
}

void frmQuarn_Fields::CheckFields(const std::string& calcType, bool& passed) {
    Guarded("frmQuarn_Fields:CheckFields", [&] {
        // Set false first, so an error caught by the guard still fails the check.
        passed = false;
        const int f = frame_ >= 0 && frame_ <= 6 ? frame_ : 0;
        // The analysis's own rule; a name not listed needs nothing.
        const store::RoleRule rule = f != 0 ? ruleOf_(calcType) : store::RoleRule{.valueMin = 0};
        bool suffix = true;
        std::string message = MissingRole(f, rule, CountRoles(f), suffix);
        if (!message.empty()) {
            if (suffix) message += " must be assigned.";
            ui::MsgBox(message, ui::vbOKOnly, program::kAppTitle);
            return;
        }
        passed = true;
    });
}

// --- transfers ------------------------------------------------------------------------------------

void frmQuarn_Fields::HandleTransfer(long index, QListWidget* list, const std::string& role, bool single,
                                     bool numeric) {
    // The index is part of the guard's name. Changed is set for every transfer, even one refused
    // with a message.
    Guarded("frmQuarn_Fields:HandleTransfer:Index: " + std::to_string(index), [&] {
        if (!wiz_ || !list) return;
        wiz_->Changed(true);
        // The resequencing runs whatever happened, also after a message.
        struct Resequence {
            frmQuarn_Fields* page;
            QListWidget* list;
            const std::string& role;
            ~Resequence() {
                GuardedQuiet([&] { page->ReSequenceFields(list, role); });
            }
        } resequence{this, list, role};
        // The available list always shows a field chosen while it has any,
        // as when it is filled: the keys move on from it, the arrows take it.
        struct ChooseAvailable {
            QTreeWidget* list;
            ~ChooseAvailable() {
                QTreeWidgetItem* current = list->currentItem();
                // Does nothing when the current row is already selected or the tree is empty;
                // otherwise it chooses the current row, or the first row when none is current.
                if ((current && current->isSelected()) || list->topLevelItemCount() == 0) return;
                if (!current) current = list->topLevelItem(0);
                list->setCurrentItem(current);
                current->setSelected(true);
            }
        } chooseAvailable{lvwAvailableFields_};
        // Index 0 removes the highlighted field, 1 adds the chosen available field, 2 and 3 move a
        // row down or up, and 4 removes all fields.
        switch (index) {
            case 0:
                if (list->count() == 0) break;
                // A single-field list needs no highlight: its only row is taken.
                if (single && Highlighted(list) < 0) Highlight(list, 0);
                if (Highlighted(list) < 0)
                    Notify("Please highlight a field.");
                else
                    Quarn_UnSelectField(list);
                break;
            case 1: {
                QTreeWidgetItem* selected = lvwAvailableFields_->currentItem();
                if (!selected || !selected->isSelected()) {
                    Notify("Please highlight a field.");
                } else if (numeric && !Numeric(selected->text(1).toStdString())) {
                    Notify("Field must be numeric.");
                } else if (std::string most = BeyondMost(role); !most.empty()) {
                    Notify(most + ".");
                } else {
                    // A single-field list that is already full gives its field back to the
                    // available list before it takes the new one.
                    if (single && list->count() == 1) {
                        Highlight(list, 0);
                        Quarn_UnSelectField(list);
                    }
                    Quarn_SelectField(list, role);
                }
                break;
            }
            case 2:
            case 3: {
                const int row = Highlighted(list);
                // Moves are refused silently at the edges: down from the last row or up from row
                // 0.
                if (row < 0)
                    Notify("Please highlight a field.");
                else if ((index == 2 && row < list->count() - 1) || (index == 3 && row > 0))
                    Quarn_MoveField(list, index == 3);
                break;
            }
            case 4:
                // Removes row 0 until the list is empty; each removal goes through the usual
                // un-select.
                while (list->count() > 0) {
                    Highlight(list, 0);
                    Quarn_UnSelectField(list);
                }
                break;
            default:
                break;
        }
    });
}

void frmQuarn_Fields::Quarn_SelectField(QListWidget* list, const std::string& role) {
    Guarded("frmQuarn_Fields:Quarn_SelectField", [&] {
        // The tree row is deleted even when no field of that name is found, so it leaves the
        // available list in either case.
        QTreeWidgetItem* selected = lvwAvailableFields_->currentItem();
        if (!selected) return;
        if (ScenarioFieldPtr field = FindField(*wiz_, selected->text(0).toStdString())) {
            field->Choice(role);
            AddRow(list, *field);
        }
        delete selected;
    });
}

void frmQuarn_Fields::Quarn_UnSelectField(QListWidget* list) {
    Guarded("frmQuarn_Fields:Quarn_UnSelectField", [&] {
        // Clears the field's role and reinserts it before the first available row that comes later
        // in the source order. With source A, B, C and available A, C, un-selecting B inserts it
        // at index 1. A name not in the source order goes last.
        const int highlighted = Highlighted(list);
        if (highlighted < 0) return;
        ScenarioFieldPtr field = FindField(*wiz_, NameOfRow(list->item(highlighted)));
        if (!field) return;
        field->Choice("");
        delete list->takeItem(highlighted);
        auto* row = new CListViewItem;
        row->setText(0, Q(field->Name()));
        row->setText(1, Q(GetFieldTypeText(field->FieldType())));
        // Back at its place in the source's order (a list sorted by a column sorts it itself).
        const auto place = [this](const std::string& name) {
            for (size_t i = 0; i < sourceOrder_.size(); ++i)
                if (vb::EqualsNoCase(sourceOrder_[i], name)) return i;
            return sourceOrder_.size();
        };
        const size_t own = place(field->Name());
        int at = lvwAvailableFields_->topLevelItemCount();
        for (int i = 0; i < lvwAvailableFields_->topLevelItemCount(); ++i)
            if (place(lvwAvailableFields_->topLevelItem(i)->text(0).toStdString()) > own) {
                at = i;
                break;
            }
        lvwAvailableFields_->insertTopLevelItem(at, row);
    });
}

// Callers keep `to` within the list. The moved row is highlighted again, so the next arrow press
// moves the same field.
void frmQuarn_Fields::Quarn_MoveField(QListWidget* list, bool up) {
    Guarded("frmQuarn_Fields:Quarn_MoveField", [&] {
        const int i = Highlighted(list);
        if (i < 0) return;
        QListWidgetItem* row = list->takeItem(i);
        const int to = up ? i - 1 : i + 1;
        list->insertItem(to, row);
        Highlight(list, to);
    });
}

void frmQuarn_Fields::ReSequenceFields(QListWidget* list, const std::string& role) {
    Guarded("frmQuarn_Fields:ReSequenceFields", [&] {
        // Numbers the rows of that role from 1 in list order; rows a and b of group fields get 1
        // and 2.
        int32_t counter = 0;
        for (int i = 0; i < list->count(); ++i) {
            ScenarioFieldPtr field = FindField(*wiz_, NameOfRow(list->item(i)));
            if (field && vb::EqualsNoCase(field->Choice(), role)) field->OrdinalPosition(++counter);
        }
    });
}

void frmQuarn_Fields::AvailableDoubleClicked() {
    Guarded("frmQuarn_Fields:lvwAvailableFields_DblClick", [&] {
        // A non-numeric field goes to the groups. A numeric field goes to list 6 as "C" on frame
        // 6, or to that frame's list as "X" on frames 1 to 5. On frame 0 a double-click does
        // nothing.
        if (!wiz_) return;
        QTreeWidgetItem* selected = lvwAvailableFields_->currentItem();
        if (!selected || !selected->isSelected()) return;
        if (!Numeric(selected->text(1).toStdString()))
            HandleTransfer(1, lisGroupFields_, "G", false, false);
        else if (const int frame = GetFieldFrame(wiz_->CalcType()); frame == 6)
            HandleTransfer(1, lisIndependentFields_[6], "C", false, false);
        else if (frame >= 1 && frame <= 5)
            HandleTransfer(1, lisIndependentFields_[frame], "X", false, false);
    });
}

// --- side dialogs, description, navigation ---------------------------------------------------------

void frmQuarn_Fields::ChangeSource() {
    // The dialog writes its choice into wiz_->Table(). The old name is kept so a refusal can
    // restore it.
    Guarded("frmQuarn_Fields:cmdChange_Click", [&] {
        if (!wiz_) return;
        frmQuarn_SelectTable dialog(this);
        dialog.Wiz(wiz_);
        dialog.UseAsChangeDialog();
        const std::string before = wiz_->Table();
        dialog.ShowModal();
        if (dialog.NavResult() != wizard::kNext) return;
        const std::string chosen = wiz_->Table();
        // The same source (its names compare without regard to case) keeps
        // the roles; another one clears them, once the user agrees.
        if (vb::EqualsNoCase(chosen, before)) {
            lblTable_->setText(Q(chosen));
            // A change only in case updates the label and marks the scenario changed, but keeps
            // the roles.
            if (chosen != before) wiz_->Changed(true);
            return;
        }
        const bool roles = std::any_of(wiz_->ScenarioFields()->begin(), wiz_->ScenarioFields()->end(),
                                       [](const ScenarioFieldPtr& field) { return !field->Choice().empty(); });
        if (roles && ui::MsgBox("Choosing another source clears the roles given to the fields of '" + before +
                                    "'.\r\n\r\nDo you want to change the source to '" + chosen + "'?",
                                ui::vbYesNo | ui::vbQuestion, program::kAppTitle) != ui::vbYes) {
            wiz_->Table(before);
            return;
        }
        Loading(true);
        lblTable_->setText(Q(wiz_->Table()));
        CScenarioFields& fields = *wiz_->ScenarioFields();
        // Removes from the last entry down to index 1, so the removals do not shift the indices
        // still to come.
        for (int32_t i = fields.Count(); i >= 1; --i) fields.Remove(vb::Variant(i));
        // The new source's fields are read without stored rows, so every field starts with no
        // role.
        GetScenarioFields(false);
        LoadFieldLists();
        Loading(false);
        wiz_->Changed(true);
    });
}

void frmQuarn_Fields::SpecifyValuesToIgnore() {
    Guarded("frmQuarn_Fields:cmdIgnore_Click", [&] {
        if (!wiz_) return;
        frmIgnore dialog(this);
        dialog.Wiz(wiz_);
        dialog.exec();
    });
}

void frmQuarn_Fields::DescriptionLeft() {
    Guarded("frmQuarn_Fields:txtScenario_Description_LostFocus", [&] {
        if (!wiz_) return;
        const std::string text = txtScenario_Description_->text().toStdString();
        // Compared without regard to case, so a change only in case is neither stored nor marked
        // changed.
        if (vb::EqualsNoCase(text, wiz_->Scenario_Description())) return;
        wiz_->Scenario_Description(text);
        wiz_->Changed(true);
    });
}

bool frmQuarn_Fields::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtScenario_Description_) {
        // The selection is posted with singleShot 0 so it runs after the focus handling has
        // finished.
        if (FocusEntersBox(watched, event))
            QTimer::singleShot(0, txtScenario_Description_, [this] { SelectAllText(txtScenario_Description_); });
        if (event->type() == QEvent::FocusOut) DescriptionLeft();
    }
    // Every event still goes on to the base class's filter.
    return CWizardPage::eventFilter(watched, event);
}

void frmQuarn_Fields::NavClicked(int index) {
    // Index 0 shows help, 1 goes back after a confirmation when changed, 2 goes on after the read
    // and the checks, and 4 cancels; any other index does nothing.
    Guarded("frmQuarn_Fields:cmdNav_Click:Index " + std::to_string(index), [&] {
        switch (index) {
            case 0:
                ShowPageHelp();
                return;
            case 1:
                DescriptionLeft();
                if (wiz_ && wiz_->Changed() &&
                    ui::MsgBox("You have made changes to this scenario. Are you sure you want to exit?",
                               ui::vbYesNo | ui::vbQuestion, program::kAppTitle) != ui::vbYes)
                    return;
                NavResult(wizard::kBack);
                hide();
                return;
            case 2: {
                DescriptionLeft();
                // Fields not read yet are read now if the lock has ended;
                // else the page stays, its note saying why.
                if (!ReadWaitingNow()) return;
                bool passed = false;
                // Without a wizard, the calc type is empty.
                CheckFields(wiz_ ? wiz_->CalcType() : std::string(), passed);
                if (!passed) return;
                hide();
                NavResult(wizard::kNext);
                return;
            }
            case 4:
                hide();
                NavResult(wizard::kCancel);
                return;
            default:
                return;
        }
    });
}
