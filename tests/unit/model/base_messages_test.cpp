/*
 * Checks how TMsgManager answers level queries and how AppendFrom copies another manager's
 * messages behind its own.
 */
#include <gtest/gtest.h>

#include "engine/model/dbcMsgMngr.h"

using namespace dbc;

TEST(Messages, LevelsAndCopies) {
    TMsgManager a;
    EXPECT_FALSE(a.HasErrors());
    a.AddMessage("w", mlWarning);
    a.AddScriptMessage("w2", "db.sql", mlWarning, 12, 4);
    EXPECT_TRUE(a.HasLevel(mlWarning));
    EXPECT_FALSE(a.HasErrors());

    auto* obj = reinterpret_cast<TDbObj*>(&a);  // only the reference is copied
    a.AddObjectMessage("e", obj, mlError, 3, 7);
    EXPECT_TRUE(a.HasErrors());

    // The message b already has stays at 0 and the three of a follow at 1 to 3. A null source adds
    // nothing, and clearing b afterwards leaves a with its three.
    TMsgManager b;
    b.AddMessage("first", mlWarning);
    b.AppendFrom(&a);
    b.AppendFrom(nullptr);
    ASSERT_EQ(a.Count(), 3u);
    ASSERT_EQ(b.Count(), 4u);
    EXPECT_EQ(b[0].Text, "first");
    EXPECT_EQ(b[2].FileName, "db.sql");
    EXPECT_EQ(b[2].Line, 12);
    EXPECT_EQ(b[2].Column, 4);
    EXPECT_EQ(b[3].Text, "e");
    EXPECT_EQ(b[3].Level, mlError);
    EXPECT_EQ(b[3].Object, obj);
    EXPECT_EQ(b[3].Line, 3);
    EXPECT_EQ(b[3].Column, 7);

    b.Clear();
    EXPECT_EQ(b.Count(), 0u);
    EXPECT_EQ(a.Count(), 3u);
}
