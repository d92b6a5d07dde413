/*
 * Finds the rows in a database that an upgrade would lose or that would make it fail. CheckData
 * compares the wanted schema with the present one, limited to what the statement list changes, and
 * builds one counting query per risk. TCounter runs each query over the run's connection and keeps
 * those that find rows or fail. The helpers above it settle a column's real type, default and
 * nullability through its domain. FindingText turns a finding into a line of text.
 */
#include "app/DataCheck.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "app/SchemaComparison.h"
#include "engine/compare/dbcCompColumn.h"
#include "engine/model/dbcCompObj.h"
#include "engine/model/dbcQuoting.h"

namespace vantiro {

namespace {

bool IsCharType(uint8_t t) {
    return t == dbc::dtChar || t == dbc::dtVarChar || t == dbc::dtNChar || t == dbc::dtNVarChar ||
           t == dbc::dtVarChar2 || t == dbc::dtCString;
}

// Types holding exact decimal values, for which a change of scale or range can be tested by a
// plain comparison.
bool IsExact(uint8_t t) {
    return t == dbc::dtSmallInt || t == dbc::dtInteger || t == dbc::dtBigInt || t == dbc::dtInt128 ||
           t == dbc::dtNumeric || t == dbc::dtDecimal;
}

// Firebird 4 keeps an INT128, and a NUMERIC or DECIMAL of more than 18 digits,
// in 16 bytes.
bool IsWide(const dbc::TFldData& f) {
    // NUMERIC(18,2) is not wide, NUMERIC(19,2) is.
    return f.TypeCode == dbc::dtInt128 ||
           ((f.TypeCode == dbc::dtNumeric || f.TypeCode == dbc::dtDecimal) && f.Precision > 18);
}

// The column's own type, or its domain's.
const dbc::TFldData* Effective(const dbc::TFldData* c, const dbc::TObjs& objs) {
    // If the domain is not found the column itself is returned, so the result is null only if a
    // found domain has no definition.
    if (c->TypeCode == dbc::dtDomain)
        if (dbc::TDmnData* d = objs.FindDomain(c->DomainName)) return d->Definition.get();
    return c;
}

// A type's character set; an empty one is the database's default.
std::string CharSetOf(const dbc::TFldData& f, const dbc::TObjs& database) {
    if (!f.CharSet.empty()) return f.CharSet;
    const std::string& d = database.IBServerOptions.DBCharSet();
    return d.empty() ? std::string("NONE") : d;
}

// A default on the column overrides that of its domain; empty means neither has one.
std::string Default(const dbc::TFldData* c, const dbc::TObjs& objs) {
    if (!c->GetDefault().empty()) return c->GetDefault();
    return Effective(c, objs)->GetDefault();
}

// Either the column or its domain can forbid NULL.
bool NotNull(const dbc::TFldData* c, const dbc::TObjs& objs) { return !c->Nullable || !Effective(c, objs)->Nullable; }

// The condition of the rows whose value does not fit the new type; empty
// when only a conversion by the server itself can tell.
std::string DoesNotFit(const std::string& col, const dbc::TFldData& from, const dbc::TFldData& to) {
    // Shortening VARCHAR(20) to VARCHAR(10) gives CHAR_LENGTH(C) > 10, while lengthening gives no
    // condition. A present length of 0 or less is treated as unknown, so the test is made.
    if (IsCharType(to.TypeCode) && IsCharType(from.TypeCode)) {
        if (to.CharLength > 0 && (from.CharLength <= 0 || to.CharLength < from.CharLength))
            return "CHAR_LENGTH(" + col + ") > " + std::to_string(to.CharLength);
        return "";
    }
    if (IsExact(to.TypeCode) && (IsExact(from.TypeCode) || from.TypeCode == dbc::dtFloat ||
                                 from.TypeCode == dbc::dtDoublePrecision || from.TypeCode == dbc::dtDecFloat)) {
        const int precision = to.Precision;
        // The bounds of the whole-number types are tested even when the present type could not
        // exceed them; such a query simply counts 0.
        if (to.TypeCode == dbc::dtSmallInt && to.Scale == 0) return col + " NOT BETWEEN -32768 AND 32767";
        if (to.TypeCode == dbc::dtInteger && to.Scale == 0) return col + " NOT BETWEEN -2147483648 AND 2147483647";
        // Only a source that can hold more than 64 bits of whole number needs this test here;
        // others go on to the scale test below.
        if (to.TypeCode == dbc::dtBigInt && (IsWide(from) || from.TypeCode == dbc::dtDecFloat))
            return col + " NOT BETWEEN -9223372036854775808 AND 9223372036854775807";
        std::string cond;
        if ((to.TypeCode == dbc::dtNumeric || to.TypeCode == dbc::dtDecimal) && precision > 0 &&
            precision - to.Scale >= 0 && precision - to.Scale < 18) {
            // The first value with too many digits before the point. NUMERIC(9,2) leaves 7 such
            // digits, so the condition is ABS(C) >= 10000000.
            const std::string limit = "1" + std::string(static_cast<size_t>(precision - to.Scale), '0');
            cond = "ABS(" + col + ") >= " + limit;
        }
        // A smaller scale rounds exact values: digits are lost. (Floating-point
        // values are rounded to the scale by any exact type; only their size counts.)
        if (IsExact(from.TypeCode) && to.Scale < from.Scale) {
            // The cast must not overflow itself, so it uses 38 digits when either side is wide and
            // 18 otherwise.
            const std::string digits = IsWide(from) || IsWide(to) ? "38" : "18";
            const std::string kept = "CAST(" + col + " AS NUMERIC(" + digits + "," + std::to_string(to.Scale) + "))";
            // From scale 4 to scale 2, 1.2345 becomes 1.23 and differs, so it is counted; 1.2300
            // stays equal and is not. A row is counted once even if it also breaks the size limit.
            cond += (cond.empty() ? "" : " OR ") + col + " <> " + kept;
        }
        return cond;
    }
    return "";
}

// Holds what all checks of one CheckData call share: the run with its connection, the findings so
// far and the number of queries tried, including those that found nothing.
struct TCounter {
    TSchemaComparison& run;
    std::vector<TDataFinding> found;
    int checks = 0;

    // Runs one query whose first field is the count. With refusalIsRow the query is one that the
    // server refuses as soon as a single value cannot be converted, so an error is itself the
    // finding and is marked by Rows = -1. Without it an error means the count is unknown, and Rows
    // stays 0 with Error set.
    void Count(const std::string& object, const std::string& what, const std::string& query, bool refusalIsRow) {
        ++checks;
        TDataFinding f{object, what, query, 0, ""};
        std::string error;
        auto previous = run.Conn.OnErrorMessage;
        // An error may arrive through this handler or as an exception, and both end in the same
        // variable. The handler refers to a local of this method, so the previous one must be put
        // back before returning.
        run.Conn.OnErrorMessage = [&error](dbc::TObject*, const std::string& text) { error = text; };
        try {
            if (!run.Conn.GetConnected()) run.Conn.SetConnected(true);
            auto q = run.Conn.CreateQuery(nullptr);
            q->GetSQL().SetText(query);
            q->Open();
            // An empty result or a NULL leaves the count at 0.
            if (!q->GetEof() && !q->GetFields()->Field(0).IsNull()) f.Rows = q->GetFields()->Field(0).AsInt64();
            q->Close();
            // Each check ends its own transaction, so none is left open for the next check or for
            // the upgrade.
            if (run.Conn.InTransaction()) run.Conn.Commit();
        } catch (const std::exception& e) {
            error = e.what();
        }
        run.Conn.OnErrorMessage = previous;
        if (!error.empty()) {
            // The failed query may have left a transaction open. A failure to roll it back is
            // ignored, so that the message kept is the one of the query.
            if (run.Conn.InTransaction()) {
                try {
                    run.Conn.Rollback();
                } catch (const std::exception&) {}
            }
            if (refusalIsRow) f.Rows = -1;
            f.Error = error;
        }
        // A query that ran and counted nothing leaves no trace except in checks.
        if (f.Rows != 0 || !f.Error.empty()) found.push_back(std::move(f));
    }
};

}  // namespace

// Has three forms: a count that failed, with the server's message; "at least 1 row" for a refused
// conversion, where Rows is -1; and the plain number of rows. All three include the query, so that
// it can be repeated by hand.
std::string FindingText(const TDataFinding& f) {
    if (!f.Error.empty() && f.Rows >= 0)
        return f.Object + ": the count failed (" + f.What + "): " + f.Query + ": " + f.Error;
    return f.Object + ": " + (f.Rows < 0 ? std::string("at least 1 row") : std::to_string(f.Rows) + " rows") + " (" +
           f.What + "): " + f.Query;
}

// In m are the objects as wanted, in t as they are now, and the queries use names from t or
// defaults from m. Findings come in the order of lost tables, then columns, then keys. The checks
// pointer may be null; otherwise it receives the number of queries tried.
std::vector<TDataFinding> CheckData(TSchemaComparison& run, int* checks) {
    TCounter counter{run, {}};
    const dbc::TObjs& m = *run.Master.Objs;
    const dbc::TObjs& t = *run.Target.Objs;

    // What the statement list changes: only those objects are checked.
    std::set<std::pair<std::string, std::string>> columns;  // table, column
    std::set<std::string> droppedTables;
    std::set<std::pair<dbc::TStatementObjectKind, std::string>>
        created;  // kind, name (or table of an unnamed constraint)
    for (int i = 0; i < run.List.Count(); ++i) {
        const dbc::TStatement& st = *run.List.Statements(i);
        // Statements marked Undo do not count as changes.
        if (st.Undo) continue;
        if (st.ObjectKind == dbc::okColumn) columns.emplace(st.ParentName, st.ObjectName);
        if (st.ObjectKind == dbc::okTable && st.Action == dbc::saDrop) droppedTables.insert(st.ObjectName);
        // The parent table is entered beside the object's own name, so that a constraint without a
        // name can still be looked up by its table.
        if (st.Action == dbc::saCreate) {
            created.emplace(st.ObjectKind, st.ObjectName);
            if (!st.ParentName.empty()) created.emplace(st.ObjectKind, st.ParentName);
        }
    }
    // Tells whether the statement list creates this key. It may be listed under its exact kind or
    // as a general constraint, so both are tried: an unnamed unique key on T is found under T.
    auto createsKey = [&](const dbc::TCtrData& k) {
        const dbc::TStatementObjectKind kind = k.ConstraintType == dbc::ctPrimaryKey ? dbc::okPrimaryKey
                                               : k.ConstraintType == dbc::ctUnique   ? dbc::okUnique
                                                                                     : dbc::okForeignKey;
        for (dbc::TStatementObjectKind kd : {kind, dbc::okConstraint})
            if (created.count({kd, k.Name.empty() ? k.TableName : k.Name})) return true;
        return false;
    };

    // Tables that go away, or go away and come back empty.
    for (dbc::TTblData* T2 : t.Tables) {
        // Null when the wanted schema no longer has the table.
        const dbc::TTblData* T = m.FindTable(T2->Name);
        const bool recreated =
            T && std::any_of(run.Comparer.RecreatedTables.begin(), run.Comparer.RecreatedTables.end(),
                             [&](const dbc::TTblData* r) { return r->Name == T2->Name; });
        // A table that stays and is not recreated loses nothing here. The drop must also be in the
        // statement list, since a difference alone does not remove rows.
        if ((T && !recreated) || !droppedTables.count(T2->Name)) continue;
        // Its rows last no longer than a connection or transaction, so there is nothing lasting to
        // lose.
        if (T2->GlobalTemporary) continue;
        counter.Count(T2->Name,
                      T ? "rows lost: the table is dropped and created again" : "rows lost: the table is dropped",
                      "SELECT COUNT(*) FROM " + dbc::QuotedName(T2->Name), false);
    }

    for (dbc::TTblData* T : m.Tables) {
        const dbc::TTblData* T2 = t.FindTable(T->Name);
        // A table that does not exist yet has no rows to check.
        if (!T2 || T2->GlobalTemporary) continue;
        // It comes back empty, and its rows were already counted as lost above, so its columns
        // need no check.
        if (std::any_of(run.Comparer.RecreatedTables.begin(), run.Comparer.RecreatedTables.end(),
                        [&](const dbc::TTblData* r) { return r->Name == T->Name; }))
            continue;
        const std::string table = dbc::QuotedName(T->Name);
        for (dbc::TFldData* C : T->Fields) {
            // A computed column stores no values, so none can fail to fit.
            if (C->IsComputed()) continue;
            const std::string col = dbc::QuotedName(C->Name);
            const std::string object = T->Name + "." + C->Name;
            if (!columns.count({T->Name, C->Name})) continue;
            dbc::TFldData* C2 = t.FindTableColumn(T->Name, C->Name);
            if (!C2) {
                // The server refuses a new identity column while the table has rows.
                if (C->Identity())
                    counter.Count(object, "rows of a table that gains an identity column",
                                  "SELECT COUNT(*) FROM " + table, false);
                else if (NotNull(C, m) && Default(C, m).empty())
                    counter.Count(object, "rows of a table that gains a NOT NULL column without a default",
                                  "SELECT COUNT(*) FROM " + table, false);
                // There is no present value to compare, so the remaining checks do not apply.
                continue;
            }
            if (C2->IsComputed()) continue;
            if (C->Identity() && !C2->Identity()) {
                // Made through a new identity column, which the server refuses as above.
                counter.Count(object, "rows of a table whose column becomes an identity column",
                              "SELECT COUNT(*) FROM " + table, false);
                continue;
            }
            // Each side is resolved in its own schema, because a domain of the same name may have
            // a different definition there.
            const dbc::TFldData* to = Effective(C, m);
            const dbc::TFldData* from = Effective(C2, t);
            if (to->GetTypeText() != from->GetTypeText()) {
                // The type as the copy makes it: with the character set the
                // script gives the column or its domain.
                const std::string type = dbc::TypeWithCharset(*to, *C, true, false);
                // An empty condition leads to a trial CAST by the server, except between character
                // types, where it means the length is enough, and for a blob target.
                const std::string cond = DoesNotFit(col, *from, *to);
                if (!cond.empty())
                    counter.Count(object, "values that do not fit " + type,
                                  "SELECT COUNT(*) FROM " + table + " WHERE " + cond, false);
                else if (!(IsCharType(to->TypeCode) && IsCharType(from->TypeCode)) && to->TypeCode != dbc::dtBlob)
                    // The server converts the whole column or refuses.
                    counter.Count(object, "values that do not convert to " + type,
                                  "SELECT COUNT(CAST(" + col + " AS " + dbc::TypeWithCharset(*to, *C, false, true) +
                                      ")) - COUNT(" + col + ") FROM " + table,
                                  true);
            }
            // Sub-type 1 is text; other blobs hold bytes that no character set applies to.
            const bool textBlobs = to->TypeCode == dbc::dtBlob && from->TypeCode == dbc::dtBlob && to->SubType() == 1 &&
                                   from->SubType() == 1;
            if ((textBlobs || (IsCharType(to->TypeCode) && IsCharType(from->TypeCode))) &&
                CharSetOf(*to, t) != CharSetOf(*from, t)) {
                // The copy into the new character set fails as a whole on one such value.
                const std::string type = (textBlobs ? std::string("BLOB SUB_TYPE TEXT") : to->GetTypeText()) +
                                         " CHARACTER SET " + CharSetOf(*to, t);
                // COUNT of a column leaves NULLs out on both sides, so the difference is 0 when
                // every value converts. The query is meant to make the server attempt each CAST,
                // and its refusal is the finding. Both character sets are looked up with the
                // present database's default, so two types that name none are not seen as
                // different.
                counter.Count(object, "values that do not convert to CHARACTER SET " + CharSetOf(*to, t),
                              "SELECT COUNT(CAST(" + col + " AS " + type + ")) - COUNT(" + col + ") FROM " + table,
                              true);
            }
            // Independent of the checks above, so one column can give several findings. A column
            // that already forbids NULL cannot hold any.
            if (NotNull(C, m) && !NotNull(C2, t))
                counter.Count(object, "NULLs under a new NOT NULL",
                              "SELECT COUNT(*) FROM " + table + " WHERE " + col + " IS NULL", false);
        }
    }

    // New keys and references.
    for (dbc::TCtrData* K : m.Constraints) {
        // Only keys and references are checked here; other constraint kinds are passed over.
        if (K->ConstraintType != dbc::ctPrimaryKey && K->ConstraintType != dbc::ctUnique &&
            K->ConstraintType != dbc::ctForeignKey)
            continue;
        // Skips keys on tables that do not exist yet, which are empty, and keys the statement list
        // does not create.
        if (K->Columns.empty() || !t.FindTable(K->TableName) || !createsKey(*K)) continue;
        // The same key under another name already guarantees the data, so names are not compared.
        // Table, kind and columns in the same order must match, and for a foreign key the
        // referenced table and columns too.
        bool present = false;
        for (const dbc::TCtrData* k : t.Constraints)
            present = present || (k->TableName == K->TableName && k->ConstraintType == K->ConstraintType &&
                                  k->Columns == K->Columns &&
                                  (K->ConstraintType != dbc::ctForeignKey ||
                                   (k->RefTable == K->RefTable && k->RefColumns == K->RefColumns)));
        if (present) continue;
        // A column the upgrade adds holds its default (or NULL) in every row:
        // a key leaves it out of the grouping, a reference compares with it.
        const dbc::TTblData* T = m.FindTable(K->TableName);
        // For a column the table already has, it returns an empty string with isNew false, and the
        // caller uses the column itself. For an added one it returns the SQL text every row will
        // hold: a column with default 0 gives "0", one without a default gives "NULL". A null
        // table counts as having no new columns.
        auto newValue = [&](const dbc::TTblData* table, const std::string& name, bool& isNew) {
            isNew = false;
            const std::string tableName = table ? table->Name : std::string();
            if (!table || t.FindTableColumn(tableName, name)) return std::string();
            isNew = true;
            const dbc::TFldData* c = m.FindTableColumn(tableName, name);
            const std::string d = c ? Default(c, m) : std::string();
            return d.empty() ? std::string("NULL") : d;
        };
        // Labels the finding with the table and its key columns, such as ORDERS(ID, LINE).
        const std::string object = K->TableName + "(" + [&] {
            std::string r;
            for (const auto& c : K->Columns) r += (r.empty() ? "" : ", ") + dbc::QuotedName(c);
            return r;
        }() + ")";
        if (K->ConstraintType != dbc::ctForeignKey) {
            std::string cols, notNull;
            bool nullForAll = false;
            for (const auto& c : K->Columns) {
                bool isNew = false;
                const std::string value = newValue(T, c, isNew);
                // A value equal in all rows cannot tell two rows apart, so it adds nothing to the
                // grouping.
                if (isNew) {
                    nullForAll = nullForAll || value == "NULL";
                    continue;
                }
                cols += (cols.empty() ? "" : ", ") + dbc::QuotedName(c);
                // Rows with a NULL in any key column are left out, as they are not duplicates for
                // a unique key.
                notNull += (notNull.empty() ? "" : " AND ") + dbc::QuotedName(c) + " IS NOT NULL";
            }
            // NULL in every row: no duplicates (a NOT NULL key column without a
            // default is counted with its table's rows above).
            if (nullForAll) continue;
            // All rows of a duplicate group are counted, not just the surplus ones: the values 1,
            // 1, 2, 3, 3, 3 give groups of 2 and 3, so 5. With no such group SUM is NULL, which
            // COALESCE turns into 0.
            const std::string what = std::string("duplicates under a new ") +
                                     (K->ConstraintType == dbc::ctPrimaryKey ? "primary key" : "unique constraint");
            // Every key column is new, so all rows share the same key. One row gives 0, while five
            // rows are all duplicates and give 5.
            if (cols.empty())
                counter.Count(
                    object, what,
                    "SELECT CASE WHEN COUNT(*) > 1 THEN COUNT(*) ELSE 0 END FROM " + dbc::QuotedName(K->TableName),
                    false);
            else
                counter.Count(object, what,
                              "SELECT COALESCE(SUM(N), 0) FROM (SELECT COUNT(*) AS N FROM " +
                                  dbc::QuotedName(K->TableName) + " WHERE " + notNull + " GROUP BY " + cols +
                                  " HAVING COUNT(*) > 1)",
                              false);
            continue;
        }
        std::string notNull;
        // Entry i is the SQL value for key column i: either the column with prefix C or the
        // default it will get. The join below relies on this order.
        std::vector<std::string> child;
        for (const auto& c : K->Columns) {
            bool isNew = false;
            std::string value = newValue(T, c, isNew);
            if (!isNew) value = "C." + dbc::QuotedName(c);
            child.push_back(value);
            // A reference with a NULL in any column is not checked by the server. If a new column
            // will be NULL, the text reads NULL IS NOT NULL, which no row meets, so the count is
            // 0.
            notNull += (notNull.empty() ? "" : " AND ") + value + " IS NOT NULL";
        }
        std::string query = "SELECT COUNT(*) FROM " + dbc::QuotedName(K->TableName) + " C WHERE " + notNull;
        // The present table is the one that can be searched; the wanted one supplies the defaults
        // of referenced columns that are still to be added.
        const dbc::TTblData* parent = t.FindTable(K->RefTable);
        const dbc::TTblData* parentWanted = m.FindTable(K->RefTable);
        // If the referenced table does not exist yet it will start empty, so the search is left
        // out and every row with a full reference counts as an orphan.
        if (parent && K->RefColumns.size() == K->Columns.size()) {
            std::string join;
            for (size_t i = 0; i < K->Columns.size(); ++i) {
                bool isNew = false;
                std::string value = newValue(parentWanted, K->RefColumns[i], isNew);
                if (!isNew) value = "P." + dbc::QuotedName(K->RefColumns[i]);
                // Pairs the columns by position, giving for example P."ID" = C."PARENT_ID" where
                // names are quoted; a new column on either side appears as its default instead.
                join += (join.empty() ? "" : " AND ") + value + " = " + child[i];
            }
            query += " AND NOT EXISTS (SELECT 1 FROM " + dbc::QuotedName(K->RefTable) + " P WHERE " + join + ")";
        }
        counter.Count(object, "orphans under a new foreign key to " + K->RefTable, query, false);
    }
    if (checks) *checks = counter.checks;
    return counter.found;
}

}  // namespace vantiro
