// The object lists and the dependency lists: order, lookups and removal
// checked against plain reference containers over long mixed runs.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

#include "model_test_util.h"

using namespace dbc;
using namespace modeltest;

namespace {

// A list of exceptions beside a std::multimap with the list's key order,
// which files equal keys after the ones already there.
struct ListAndModel {
    TObjList<TExcData> list;
    std::multimap<std::string, TExcData*, TKeyLess> model;

    TExcData* Add(const std::string& key, bool allowDuplicate) {
        std::unique_ptr<TDbObj> o(new TExcData(nullptr));
        o->Name = key;
        TExcData* filed = list.Add(key, o, allowDuplicate);
        if (filed) model.emplace(key, filed);
        return filed;
    }
    void Check() const {
        ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
        std::vector<TExcData*> want;
        std::vector<std::string> wantKeys;
        for (auto& [k, v] : model) {
            want.push_back(v);
            wantKeys.push_back(k);
        }
        std::vector<TExcData*> got;
        std::vector<std::string> gotKeys;
        for (auto it = list.begin(); it != list.end(); ++it) {
            got.push_back(*it);
            gotKeys.push_back(it.Key());
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(gotKeys, wantKeys);
        EXPECT_EQ(list.Items(), want);
    }
    // Find gives the first object filed under an equal key.
    void CheckFind(const std::string& key) const {
        auto it = model.lower_bound(key);
        TExcData* want = it != model.end() && !model.key_comp()(key, it->first) ? it->second : nullptr;
        EXPECT_EQ(list.Find(key), want) << key;
        EXPECT_EQ(list.Contains(key), want != nullptr) << key;
    }
};

// Names from a small alphabet so that equal keys, keys differing only in
// letter case and prefixes of one another are frequent; with long, after one
// of a few stems that take them past eight and sixteen bytes.
std::string RandomKey(std::mt19937& rng, bool long_ = false) {
    static const char letters[] = "aAbB_1";
    static const char* const stems[] = {
        "", "abcdefg", "ABCDEFGH", "abcdefghIJKLMNO", "ABCDEFGHijklmnop", "abcdefghijklmnopQRS"};
    std::string k = long_ ? stems[std::uniform_int_distribution<int>(0, 5)(rng)] : "";
    const int n = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int i = 0; i < n; ++i) k += letters[std::uniform_int_distribution<int>(0, 5)(rng)];
    return k;
}

TEST(ObjectLists, MatchAnOrderedMultimapOverMixedRuns) {
    for (auto [ci, seed, longKeys] : {std::tuple{false, 1u, false},
                                      {false, 2u, false},
                                      {false, 3u, false},
                                      {true, 1u, false},
                                      {true, 2u, false},
                                      {true, 3u, false},
                                      {false, 4u, true},
                                      {true, 4u, true}}) {
        SCOPED_TRACE(testing::Message() << "ci " << ci << " seed " << seed << " long keys " << longKeys);
        std::mt19937 rng(seed);
        ListAndModel m;
        m.list.SetCaseInsensitive(ci);
        m.model = std::multimap<std::string, TExcData*, TKeyLess>(TKeyLess{ci});
        for (int step = 0; step < 3000; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 99)(rng);
            const std::string key = RandomKey(rng, longKeys);
            if (op < 55) {
                const bool dup = op < 15;
                const bool present = m.list.Contains(key);
                TExcData* filed = m.Add(key, dup);
                EXPECT_EQ(filed != nullptr, dup || !present) << key;
            } else if (op < 75) {
                m.CheckFind(key);
            } else if (op < 85 && !m.model.empty()) {
                // Take out an object picked at random, then walk.
                auto it = m.model.begin();
                std::advance(it, std::uniform_int_distribution<size_t>(0, m.model.size() - 1)(rng));
                TExcData* victim = it->second;
                m.model.erase(it);
                std::unique_ptr<TExcData> out = m.list.Extract(victim);
                EXPECT_EQ(out.get(), victim);
                EXPECT_EQ(m.list.Extract(victim), nullptr);
                m.Check();
            } else if (op < 95) {
                m.Check();
            } else if (op < 97) {
                // New keys: the whole key upper-cased; equal new keys
                // keep the old key order, as re-filing in a walk does.
                m.list.Rekey([](TExcData* e) { return UpperCase(e->Name); });
                std::multimap<std::string, TExcData*, TKeyLess> again(TKeyLess{ci});
                for (auto& [k, v] : m.model) again.emplace(UpperCase(v->Name), v);
                m.model.swap(again);
                m.Check();
            } else {
                ci = !ci;
                m.list.SetCaseInsensitive(ci);
                std::multimap<std::string, TExcData*, TKeyLess> again(TKeyLess{ci});
                for (auto& [k, v] : m.model) again.emplace(k, v);
                m.model.swap(again);
                m.Check();
            }
        }
        m.Check();
        // Most objects taken out at once (their places are compacted on
        // the way), then more filed.
        std::vector<TExcData*> all = m.list.Items();
        for (size_t i = 0; i < all.size(); ++i) {
            if (i % 5 == 0) continue;
            for (auto it = m.model.begin(); it != m.model.end(); ++it)
                if (it->second == all[i]) {
                    m.model.erase(it);
                    break;
                }
            EXPECT_NE(m.list.Extract(all[i]), nullptr);
            if (i % 7 == 0) m.CheckFind(all[(i / 5) * 5]->Name);
        }
        m.Check();
        for (int i = 0; i < 200; ++i) m.Add(RandomKey(rng, longKeys), i % 2 == 0);
        m.Check();
        for (const char* k : {"", "a", "A", "ab", "AB", "aB_1", "zz"}) m.CheckFind(k);
        m.list.Clear();
        EXPECT_EQ(m.list.Count(), 0);
        EXPECT_EQ(m.list.Find("a"), nullptr);
        EXPECT_TRUE(m.list.begin() == m.list.end());
    }
}

// Objects filed during a walk do not upset it: after a walk in between
// (which puts them in order) it goes on from where it stood, meeting those
// filed after its place, each object once.
TEST(ObjectLists, FilingDuringAWalk) {
    ListAndModel m;
    for (const char* k : {"M", "C", "X", "A"}) m.Add(k, false);
    std::vector<std::string> seen;
    for (TExcData* e : m.list) {
        seen.push_back(e->Name);
        if (seen.size() == 2) {
            m.Add("B", false);
            m.Add("Z", false);
            std::vector<std::string> inner;
            for (TExcData* i : m.list) inner.push_back(i->Name);
            EXPECT_EQ(inner, (std::vector<std::string>{"A", "B", "C", "M", "X", "Z"}));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "C", "M", "X", "Z"}));
    m.Check();
}

// Lists of every length the storage has a shape for: the first records,
// the growing chunks and the hashed lookup.
TEST(DependencyLists, RecordsStayPutAndAreFoundAtEveryLength) {
    for (int n : {1, 2, 3, 4, 7, 8, 9, 15, 16, 40, 300}) {
        SCOPED_TRACE(n);
        TDBStructure s;
        TObjs& o = *s.Objs;
        SetupIB(o);
        // An exception as the user: references to it keep their field name.
        auto exc = std::make_unique<TExcData>(&o);
        exc->Name = "USER_" + std::to_string(n);
        auto* user = static_cast<TExcData*>(o.AddObject(std::unique_ptr<TDbObj>(exc.release())));
        ASSERT_NE(user, nullptr);
        std::vector<TPrcData*> used;
        std::vector<TDependObj*> first;  // taken as soon as registered
        for (int i = 0; i < n; ++i) {
            used.push_back(AddProcedure(o, "P" + std::to_string(i), "BEGIN END"));
            TDbObj::AddDependency(&o, user, used.back(), i, i + 1);
            first.push_back(user->Dependencies[i]);
        }
        // a second reference to some targets, under a field name
        for (int i = 0; i < n; i += 3) TDbObj::AddDependency(&o, used[i], user, -1, -1, "F" + std::to_string(i));
        ASSERT_EQ(user->Dependencies.Count(), n);
        int i = 0;
        for (TDependObj* d : user->Dependencies) {
            ASSERT_EQ(d, first[i]);
            EXPECT_EQ(d->Target(), used[i]);
            EXPECT_EQ(d->Name(), used[i]->Name);
            EXPECT_EQ(d->SourceLine, i);
            EXPECT_EQ(d->SourceColumn, i + 1);
            EXPECT_EQ(user->Dependencies.Find(used[i], ""), d);
            EXPECT_EQ(user->Dependencies.Find(used[i], "F"), nullptr);
            EXPECT_EQ(user->Dependencies.FindName(used[i]->Name), d);
            ++i;
        }
        EXPECT_EQ(i, n);
        EXPECT_EQ(user->Dependents.Count(), (n + 2) / 3);
        for (int k = 0; k < n; k += 3) {
            TDependObj* back = user->Dependents.Find(used[k], "F" + std::to_string(k));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->FieldName(), "F" + std::to_string(k));
            EXPECT_EQ(back->GetDisplayName(), used[k]->Name + " (field: F" + std::to_string(k) + ")");
        }

        // Every other used object goes away: its records, and only its, lose the target.
        std::vector<std::unique_ptr<TPrcData>> gone;
        for (int k = 0; k < n; k += 2) gone.push_back(o.Procedures.Extract(used[k]));
        gone.clear();
        for (int k = 0; k < n; ++k) {
            TDependObj* d = user->Dependencies[k];
            EXPECT_EQ(d, first[k]);
            EXPECT_EQ(d->Target(), k % 2 ? used[k] : nullptr) << k;
            EXPECT_EQ(d->Active, k % 2 == 1) << k;
            EXPECT_EQ(d->Name(), "P" + std::to_string(k));  // the name stays, and the kind
            EXPECT_EQ(d->ObjType(), otProcedure) << k;
            if (k % 2) {
                EXPECT_EQ(user->Dependencies.Find(used[k], ""), d);
            }
        }
        for (TDependObj* d : user->Dependents) {
            const int k = std::stoi(d->FieldName().substr(1));
            EXPECT_EQ(d->Target(), k % 2 ? used[k] : nullptr) << k;
        }
        EXPECT_FALSE(user->HasMissingDependency());

        user->Dependencies.SetAllActive(true);
        for (TDependObj* d : user->Dependencies) EXPECT_TRUE(d->Active);
    }
}

}  // namespace
