// The label of a group whose records spell a key in more than one way.
#include <unordered_map>

#include "ErrorStack.h"
#include "RunContext.h"
#include "StatsGeneral.h"
#include "ZantelsScenario.h"
#include "vb/VbError.h"

// The source's groups of one list of key fields, each as its first record
// holds it, by the keys' canonical form.
struct RunContext::SpellingBook {
    std::string table;
    std::vector<std::string> fields;
    std::vector<keys::Collation> collations;
    std::unordered_map<std::string, std::vector<vb::Variant>> groups;

    std::string KeyOf(const std::vector<vb::Variant>& values, size_t offset) const {
        std::string key;
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string part = keys::KeyText(values.at(i + offset), collations[i]);
            const auto length = static_cast<uint32_t>(part.size());
            key.append(reinterpret_cast<const char*>(&length), sizeof length);
            key += part;
        }
        return key;
    }
};

void RunContext::FirstSpellings(const std::vector<std::string>& strFields, int16_t n,
                                std::vector<vb::Variant>& varGroup) {
    ProcScope scope(ErrStack(), "FirstSpellings");
    if (n <= 0 || !scenario_ || !sourceDb_) return;
    const std::string& table = scenario_->Table();
    const std::vector<std::string> fields(strFields.begin() + 1, strFields.begin() + 1 + n);
    if (!spellings_ || spellings_->table != table || spellings_->fields != fields) {
        auto book = std::make_shared<SpellingBook>();
        book->table = table;
        book->fields = fields;
        // The database's own grouping of the keys, each read as the sorted
        // read reads it, labels each group by its first record. Keys the
        // source does not name (a scratch table's) keep the walk's labels.
        try {
            std::string keyList;
            for (const std::string& f : fields) {
                if (!keyList.empty()) keyList += ", ";
                keyList += ValueSql(table, f);
            }
            dao::RecordsetPtr rs = sourceDb_->OpenRecordset("SELECT " + keyList + " FROM " + BracketName(table) +
                                                                " GROUP BY " + keyList + ";",
                                                            dao::dbOpenForwardOnly, dao::dbReadOnly);
            for (size_t i = 0; i < fields.size(); ++i)
                book->collations.push_back(keys::CollationOf(*rs->Fields(static_cast<int32_t>(i))));
            std::vector<vb::Variant> values(fields.size());
            for (; !rs->Eof(); rs->MoveNext()) {
                for (size_t i = 0; i < fields.size(); ++i)
                    values[i] = keys::KeyValue(*rs->Fields(static_cast<int32_t>(i)));
                book->groups.emplace(book->KeyOf(values, 0), values);
            }
            rs->Close();
        } catch (const vb::VbError&) {
            book->groups.clear();
        }
        spellings_ = std::move(book);
    }
    if (spellings_->groups.empty()) return;
    const auto found = spellings_->groups.find(spellings_->KeyOf(varGroup, 1));
    if (found == spellings_->groups.end()) return;
    for (size_t i = 0; i < fields.size(); ++i) varGroup[i + 1] = found->second[i];
}
