/*
 * Pins down the option classes: their defaults, what their setters accept, what Assign copies,
 * what the two resets clear and what they leave, and the script header texts built from them. The
 * tests share no state. Those for the connect and database info texts compare complete strings,
 * line breaks included, so a change of wording in those functions shows up here.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/model/dbcDBOptions.h"

using namespace dbc;

TEST(Options, Defaults) {
    TIBServerOptions o;
    EXPECT_EQ(o.SQLServerVersion, st_FireBird_15);
    EXPECT_EQ(o.SQLDialect(), 3);
    EXPECT_EQ(o.DBCharSet(), "");
    const auto& c = o.IBCompareOptions;
    EXPECT_FALSE(c.DbCharsetCompare);
    EXPECT_FALSE(c.FldCharsetCompare);
    EXPECT_EQ(c.UpdateDescriptionMode, udSysTables);
    EXPECT_FALSE(c.GenerateCOMMIT);
    EXPECT_TRUE(c.UseRECONNECT);
    EXPECT_FALSE(c.AllowDataTypeConversion);
    EXPECT_TRUE(c.UpdateFieldPosition);
    EXPECT_TRUE(c.ExtractOnlyComparedObjects);
    EXPECT_TRUE(c.IgnoreIBEObjects);
    EXPECT_EQ(TConnectionOptions().Protocol, ptTCP);
    TScriptOptions s;
    EXPECT_TRUE(s.GenerateScript && s.Connect && s.SQLDialect && s.DBCharSet);
    EXPECT_FALSE(s.LocalSQL);
}

TEST(Options, CharsetIsStoredUpperCaseAndDialectIsChecked) {
    TIBServerOptions o;
    o.SetDBCharSet("win1252");
    EXPECT_EQ(o.DBCharSet(), "WIN1252");
    for (int d : {1, 2, 3}) EXPECT_TRUE(o.SetSQLDialect(d));
    // A rejected dialect leaves the last accepted one, the 3 that ended the loop.
    EXPECT_FALSE(o.SetSQLDialect(0));
    EXPECT_FALSE(o.SetSQLDialect(4));
    EXPECT_EQ(o.SQLDialect(), 3);
}

TEST(Options, ServerVersionNames) {
    EXPECT_EQ(ServerVersionName(st_FireBird_2x), "st_FireBird_2x");
    // The lookup ignores case: the enumerator has capitals that this text lacks.
    EXPECT_EQ(ServerVersionFromName("st_interbase_75"), st_InterBase_75);
    EXPECT_EQ(ServerVersionFromName("st_FireBird_3x"), st_FireBird_3x);
    EXPECT_EQ(static_cast<int>(st_FireBird_3x), 9);  // appended after the older members
    EXPECT_EQ(static_cast<int>(st_FireBird_4x), 10);
    EXPECT_EQ(ServerVersionFromName("st_FireBird_4x"), st_FireBird_4x);
    // An unknown name gives no value, while an unknown number, as 42 below, gives an empty name.
    EXPECT_FALSE(ServerVersionFromName("st_FireBird_9x").has_value());
    EXPECT_EQ(ServerVersionName(static_cast<TIBSQLServerVersionType>(42)), "");
}

TEST(Options, AssignCopiesOwnedObjectsByValue) {
    TIBComparerOptions a;
    a.SQLServerVersion = st_FireBird_2x;
    a.SetSQLDialect(1);
    a.SetDBCharSet("iso8859_1");
    a.IBCompareOptions.GenerateCOMMIT = true;
    a.DatabaseOptions.PageSize = 8192;
    // Source and target are of different classes, and the server options they have in common are
    // still copied.
    TIBSQLExecOptions b;
    b.Assign(a);
    EXPECT_EQ(b.SQLServerVersion, st_FireBird_2x);
    EXPECT_EQ(b.SQLDialect(), 1);
    EXPECT_EQ(b.DBCharSet(), "ISO8859_1");
    EXPECT_TRUE(b.IBCompareOptions.GenerateCOMMIT);
    EXPECT_EQ(b.DatabaseOptions.PageSize, 8192);
    // Changing the source after the copy shows that b holds its own compare options and not a
    // reference to those of a.
    a.IBCompareOptions.GenerateCOMMIT = false;
    EXPECT_TRUE(b.IBCompareOptions.GenerateCOMMIT);

    // Assign between connection options and server options throws in both directions.
    TConnectionOptions c;
    EXPECT_THROW(b.Assign(c), std::invalid_argument);
    EXPECT_THROW(c.Assign(b), std::invalid_argument);
}

// The server version, SweepInterval, CachePages, GenerateCOMMIT and AllowDataTypeConversion keep
// the values set here. The dialect goes back to 3, UseRECONNECT to true and the description mode
// to udSysTables, as in a new object, while the server text, ODS major version and page size
// become empty or zero.
TEST(Options, ResetServerOptionsKeepsWhatItMust) {
    TIBServerOptions o;
    o.SQLServerVersion = st_FireBird_2x;
    o.SetSQLDialect(1);
    o.SetDBCharSet("WIN1252");
    auto& d = o.DatabaseOptions;
    d.ServerVersion = "LI-V3.0.11";
    d.ODSMajorVersion = 12;
    d.ODSMinorVersion = 0;
    d.PageSize = 8192;
    d.ForcedWrites = true;
    d.SweepInterval = 20000;
    d.CachePages = 2048;
    auto& c = o.IBCompareOptions;
    c.GenerateCOMMIT = true;
    c.AllowDataTypeConversion = true;
    c.UseRECONNECT = false;
    c.FldCharsetCompare = true;
    c.UpdateDescriptionMode = udComment;
    c.IgnoreIBEObjects = false;

    o.ResetServerOptions();
    EXPECT_EQ(o.SQLServerVersion, st_FireBird_2x);
    EXPECT_EQ(o.SQLDialect(), 3);
    EXPECT_EQ(o.DBCharSet(), "");
    EXPECT_EQ(d.ServerVersion, "");
    EXPECT_EQ(d.ODSMajorVersion, 0);
    EXPECT_EQ(d.PageSize, 0);
    EXPECT_FALSE(d.ForcedWrites);
    EXPECT_EQ(d.SweepInterval, 20000);
    EXPECT_EQ(d.CachePages, 2048);
    EXPECT_TRUE(c.GenerateCOMMIT);
    EXPECT_TRUE(c.AllowDataTypeConversion);
    EXPECT_TRUE(c.UseRECONNECT);
    EXPECT_FALSE(c.FldCharsetCompare);
    EXPECT_EQ(c.UpdateDescriptionMode, udSysTables);
    EXPECT_TRUE(c.IgnoreIBEObjects);
}

TEST(Options, ResetConnectionOptions) {
    TConnectionOptions c;
    c.DatabaseName = "db";
    c.UserName = "u";
    c.Password = "p";
    c.Port = 3050;
    c.UseWindowsAuthentication = true;
    c.ResetConnectionOptions();
    EXPECT_EQ(c.DatabaseName + c.UserName + c.Password, "");
    EXPECT_EQ(c.Port, 0);
    EXPECT_FALSE(c.UseWindowsAuthentication);
    // Not the state of a new object, which starts with ptTCP.
    EXPECT_EQ(c.Protocol, ptLocal);
}

// A charset of NONE counts as no charset, and dialects 1 and 2 give no SET SQL DIALECT text.
TEST(Options, HeaderTexts) {
    TIBServerOptions o;
    EXPECT_EQ(SetNamesText(o), "");
    o.SetDBCharSet("none");
    EXPECT_EQ(SetNamesText(o), "");
    o.SetDBCharSet("win1252");
    EXPECT_EQ(SetNamesText(o), "SET NAMES WIN1252");
    EXPECT_EQ(SetDialectText(o), "SET SQL DIALECT 3");
    for (int d : {1, 2}) {
        o.SetSQLDialect(d);
        EXPECT_EQ(SetDialectText(o), "");
    }
}

TEST(Options, ConnectText) {
    TConnectionOptions c;
    EXPECT_EQ(ConnectText(c), "");
    c.DatabaseName = "srv:C:\\DATA\\DB.GDB";
    c.UserName = "SYSDBA";
    // The single quote comes out doubled, so that it does not end the SQL literal early. The
    // backslashes in the path are doubled for C++ alone; the text holds one each.
    c.Password = "it's";
    EXPECT_EQ(ConnectText(c), "CONNECT 'srv:C:\\DATA\\DB.GDB' USER 'SYSDBA' PASSWORD 'it''s'");
    c.RoleName = "ADMIN";
    EXPECT_EQ(ConnectText(c), "CONNECT 'srv:C:\\DATA\\DB.GDB' USER 'SYSDBA' PASSWORD 'it''s' ROLE 'ADMIN'");
}

TEST(Options, DatabaseInfoText) {
    TIBDatabaseOptions d;
    EXPECT_EQ(DatabaseInfoText(d), "");
    d.ServerVersion = "WI-V2.5.9";
    // With the version alone, the comment closes on a line of its own.
    EXPECT_EQ(DatabaseInfoText(d), "/* Server version: WI-V2.5.9 \r\n*/");
    d.ODSMajorVersion = 11;
    d.ODSMinorVersion = 2;
    d.SQLDialect = 3;
    d.ForcedWrites = true;
    d.SweepInterval = 20000;
    d.PageSize = 4096;
    d.CachePages = 2048;
    // 2048 pages of 4096 bytes are 8388608 bytes, which the text gives as 8192 Kb.
    EXPECT_EQ(DatabaseInfoText(d),
              "/* Server version: WI-V2.5.9 \r\n"
              "   SQLDialect: 3. ODS: 11.2. Forced writes: On. Sweep inteval: 20000.\r\n"
              "   Page size: 4096. Cache pages: 2048 (8192 Kb). Read-only: False. */");
    // Without the server version the dialect line moves up behind the comment opening instead of
    // leaving a gap.
    d.ServerVersion.clear();
    d.ReadOnly = true;
    d.ForcedWrites = false;
    EXPECT_EQ(DatabaseInfoText(d),
              "/* SQLDialect: 3. ODS: 11.2. Forced writes: Off. Sweep inteval: 20000.\r\n"
              "   Page size: 4096. Cache pages: 2048 (8192 Kb). Read-only: True. */");
}

// The on-disk structure names the server version; one newer than Firebird 4's
// is known as newer, and both texts name it and the newest known.
TEST(Options, ServerVersionOfTheOnDiskStructure) {
    EXPECT_EQ(ServerVersionOfODS(10), st_FireBird_15);
    EXPECT_EQ(ServerVersionOfODS(11), st_FireBird_2x);
    EXPECT_EQ(ServerVersionOfODS(12), st_FireBird_3x);
    EXPECT_EQ(ServerVersionOfODS(13), st_FireBird_4x);
    EXPECT_EQ(ServerVersionOfODS(14), st_FireBird_4x);
    // 13.0 is the newest known structure, and a higher minor number is enough to count as newer:
    // 13.1 does, 13.0 itself does not.
    EXPECT_FALSE(IsNewerThanKnownODS(12, 0));
    EXPECT_FALSE(IsNewerThanKnownODS(13, 0));
    EXPECT_TRUE(IsNewerThanKnownODS(13, 1));
    EXPECT_TRUE(IsNewerThanKnownODS(14, 0));
    for (const std::string& text : {NewerODSWarning(14, 0), NewerODSRefusal(14, 0)}) {
        EXPECT_NE(text.find("ODS 14.0"), std::string::npos) << text;
        EXPECT_NE(text.find("ODS 13.0"), std::string::npos) << text;
    }
    // Of the two texts, the refusal must also tell the user that the database is untouched.
    EXPECT_NE(NewerODSRefusal(14, 0).find("nothing was changed"), std::string::npos);
}
