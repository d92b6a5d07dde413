// The versioned signature file: its text, what it signs, and the version a
// package's script records.
#include <string>

#include <gtest/gtest.h>

#include "app/Signature.h"

namespace {

using vantiro::TVersionedSignature;

// The hash and the signature are 64 raw bytes each, not hex text. They are fill bytes, so these
// tests cover the text form and do not verify a signature. 0xab has its top bit set, where a
// signed char widened to int would print wrongly.
TVersionedSignature Sample() {
    TVersionedSignature s;
    s.FileName = "Vendas.exe";
    s.Version = "2.80.10.0";
    s.Sha512 = std::string(64, '\xab');
    s.Signature = std::string(64, '\x01');
    return s;
}

TEST(SignatureFile, TextReadsBackAsWritten) {
    const std::string text = vantiro::FormatSignatureFile(Sample());
    std::string shaHex, signatureHex;
    for (int i = 0; i < 64; ++i) {
        shaHex += "ab";
        signatureHex += "01";
    }
    EXPECT_EQ(text, "VANTIRO-UPDATE-SIGNATURE-2\nname=Vendas.exe\nversion=2.80.10.0\nsha512=" + shaHex +
                        "\nsignature=" + signatureHex + "\n");
    TVersionedSignature back;
    std::string error;
    ASSERT_TRUE(vantiro::ParseSignatureFile(text, back, error)) << error;
    EXPECT_EQ(back.FileName, "Vendas.exe");
    EXPECT_EQ(back.Version, "2.80.10.0");
    EXPECT_EQ(back.Sha512, Sample().Sha512);
    EXPECT_EQ(back.Signature, Sample().Signature);
    // CR LF line ends (a file opened in an editor on Windows) and lines of other keys.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(vantiro::ParseSignatureFile(crlf + "comment=made by hand\r\n", back, error)) << error;
    EXPECT_EQ(back.Version, "2.80.10.0");
}

TEST(SignatureFile, MalformedTextsAreRefused) {
    const std::string good = vantiro::FormatSignatureFile(Sample());
    // Removes one whole line: it cuts from the line break before the key up to the next one, so
    // the neighbours stay intact. Without "name", the header line is followed directly by the
    // version line.
    auto without = [&](const std::string& Key) {
        const size_t at = good.find("\n" + Key + "=");
        return good.substr(0, at) + good.substr(good.find('\n', at + 1));
    };
    // The short signature loses its last two hex digits and so stands for 63 bytes; the bad digit
    // turns the first "a" of the hash into "g".
    const struct {
        const char* Label;
        std::string Text;
    } cases[] = {
        {"the first format's 64 bytes", std::string(64, '\x01')},
        {"another header", "VANTIRO-UPDATE-SIGNATURE-3" + good.substr(good.find('\n'))},
        {"no name", without("name")},
        {"no version", without("version")},
        {"no sha512", without("sha512")},
        {"no signature", without("signature")},
        {"a short signature", good.substr(0, good.size() - 3) + "\n"},
        {"a digit that is no hex digit", std::string(good).replace(good.find("sha512=") + 7, 1, "g")},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        TVersionedSignature s;
        std::string error;
        EXPECT_FALSE(vantiro::ParseSignatureFile(c.Text, s, error)) << c.Label;
        EXPECT_FALSE(error.empty()) << c.Label;
    }
}

TEST(SignatureFile, TheMessageBindsNameVersionAndHash) {
    const std::string sha(64, '\x11');
    // The hash goes in as raw bytes with no line break after it, unlike the hex form in the file.
    const std::string m = vantiro::VersionedSignedMessage("Vendas.exe", "2.80.10.0", sha);
    EXPECT_EQ(m, "VANTIRO-UPDATE-SIGNATURE-2\nVendas.exe\n2.80.10.0\n" + sha);
    EXPECT_NE(m, vantiro::VersionedSignedMessage("Vendas.exe", "2.80.1.0", sha));
    // Never the first format's message for the same name and hash.
    EXPECT_NE(vantiro::SignedMessage("Vendas.exe", sha).substr(0, 27), m.substr(0, 27));
}

TEST(SignatureFile, SignableVersions) {
    // Twenty characters are still accepted and twenty-one are not. A space, a line break, "=" and
    // a comma are refused; a line break in a version would add a line to the signature file and to
    // the signed message.
    for (const char* yes : {"2.80.10.0", "1", "0.9a", "12345678901234567890"})
        EXPECT_TRUE(vantiro::IsSignableVersion(yes)) << yes;
    for (const char* no : {"", "2.80 beta", "2.80\n1", "v=2", "123456789012345678901", "2,80"})
        EXPECT_FALSE(vantiro::IsSignableVersion(no)) << no;
}

TEST(SignatureFile, TheVersionOfAVersionStatement) {
    // The version is the first quoted value, with a doubled quote read as one. A number without
    // quotes, or a quote that is never closed, gives an empty text.
    const struct {
        const char* Statement;
        const char* Version;
    } cases[] = {
        {"INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.81.0.0');", "2.81.0.0"},
        {"insert into sis_versao values ('2.81', '2027-01-04');", "2.81"},
        {"INSERT INTO SIS_VERSAO VALUES ('it''s');", "it's"},
        {"INSERT INTO SIS_VERSAO VALUES (281);", ""},
        {"INSERT INTO SIS_VERSAO VALUES ('2.81);", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vantiro::VersionOfVersionStatement(c.Statement), c.Version) << c.Statement;
}

}  // namespace
