/* Which words and numbers of a configuration are replaced, and by what; addresses and keys have tests of their own. */
#include "anonymize/substitution.h"

#include "anonymize/configuration.h"
#include "anonymize/old_secret.h"
#include "anonymize/ordered_words.h"
#include "platform/platform.h"
#include "stages/shared/secret_decoding.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using command::TextUse;

namespace {

class SubstitutionTest : public testing::Test {
  protected:
    std::string setting(const std::string &text)
    {
        return texts.of(text, TextUse::setting);
    }
    std::string prose(const std::string &text)
    {
        return texts.of(text, TextUse::prose);
    }
    std::string secret(const std::string &text)
    {
        return texts.of(text, TextUse::secret);
    }

    command::KnownWords   known;
    command::Permutation  permutation{"a secret of a test, long enough"};
    command::Substitution texts{known, permutation};
};

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(SubstitutionTest, KeepsWhatEveryApplianceHas)
{
    for (const char *text :
         {"enable", "alert_deny", "port3-port4", "\"Inline High Level Security\"", "AES128-SHA", "010010006 030000000",
          "8443", "03:10", "HTTP8", "\"%%SOURCE_IP%%\"", "http://", "30s", "waf-robot-attack xml-filter"})
        EXPECT_EQ(text, setting(text));
    EXPECT_EQ(0U, texts.counts.words);
    EXPECT_LT(0U, texts.counts.kept_words);
}

TEST_F(SubstitutionTest, ReplacesNamesAlikeWhereverTheyStand)
{
    std::string name = setting("tallowfinch");
    EXPECT_NE("tallowfinch", name);
    EXPECT_EQ("\"www." + name + "." + setting("example") + "\"", setting("\"www.tallowfinch.example\""));
    EXPECT_EQ(name + "_2", setting("tallowfinch_2"));
    EXPECT_EQ(name + "-pool", setting("tallowfinch-pool"));
    EXPECT_EQ(name + "2017", setting("tallowfinch2017"));
    EXPECT_TRUE(has(setting("https://ida:pw9@www.tallowfinch.example:8443/a?b=c"), "www." + name));
}

TEST_F(SubstitutionTest, ReplacesLongNumbersOfNamesAlone)
{
    EXPECT_EQ("123456789", setting("123456789"));
    EXPECT_NE("1234567890", setting("1234567890"));
    EXPECT_FALSE(has(setting("FW-400012345-NORD"), "400012345"));
    EXPECT_NE("5f0c1881-1c18-4d18-9e18-181818181818", setting("5f0c1881-1c18-4d18-9e18-181818181818"));
}

TEST_F(SubstitutionTest, KeepsWhatConversionsSearchWithinWords)
{
    EXPECT_TRUE(setting("xmlish").starts_with("xml"));
    EXPECT_NE("xmlish", setting("xmlish"));
    EXPECT_TRUE(setting("airport7").ends_with("port7"));
    EXPECT_EQ("<form", setting("<formal>").substr(0, 5));
    EXPECT_EQ("pin", setting("pin"));
}

TEST_F(SubstitutionTest, KeepsEachPieceOfAWord)
{
    for (const char *piece : {"aggregate", "attack", "digest", "disable", "master", "ntlm", "offline", "ping", "port",
                              "robot", "slave", "trans", "xml"}) {
        std::string other = setting(std::string("zqv") + piece + "qvz");
        EXPECT_EQ(other.substr(3, strlen(piece)), piece);
        EXPECT_FALSE(has(other, "zqv") || has(other, "qvz")) << other;
        EXPECT_EQ(setting(std::string("zqv") + piece), other.substr(0, 3 + strlen(piece)));
    }
    EXPECT_EQ(texts.counts.kept_numbers, 0U);
}

/* As the letters fall, many a word would get one of the short pieces. */
TEST_F(SubstitutionTest, MakesNoPieceOfAWord)
{
    unsigned avoided = 0;
    for (unsigned number = 0; number < 30'000 && avoided < 3; number++) {
        std::string word = "q";
        for (unsigned rest = number; word.size() < 12; rest = rest / 6 + word.size() % 2)
            word += static_cast<char>('a' + rest % 6);
        if (!has(permutation.of(word), "xml"))
            continue;
        avoided++;
        EXPECT_FALSE(has(setting(word), "xml")) << word;
    }
    EXPECT_EQ(avoided, 3U);
}

TEST_F(SubstitutionTest, EndsWhereEveryOtherWordIsKnown)
{
    known.add("a b c d e f g h i j k l m n o p q r s t u v w x y z");
    EXPECT_EQ(prose("q").size(), 1U);
}

TEST_F(SubstitutionTest, TakesNumbersByWhatStandsAroundThem)
{
    std::string far_off;
    while (far_off.size() < 200)
        far_off += "enable ";
    EXPECT_EQ(setting(far_off + "12345678 server"), far_off + "12345678 server");
    for (const char *with_letters : {"x.12345678", "12345678.x", "x/12345678", "12345678-x"}) {
        EXPECT_FALSE(has(setting(with_letters), "12345678")) << with_letters;
        EXPECT_FALSE(has(setting(far_off + with_letters + " 7"), "12345678")) << with_letters;
    }
    for (const char *alone : {"x 12345678", "12345678,x", "x\"12345678\"x", "x;12345678\tx", "x\r12345678\nx"})
        EXPECT_TRUE(has(setting(alone), "12345678")) << alone;
}

TEST_F(SubstitutionTest, KeepsTagsOfPagesAlone)
{
    std::string whole = setting("formulaqx");
    EXPECT_NE(whole.substr(0, 4), "form");
    EXPECT_EQ(setting("server formulaqx"), "server " + whole);
    EXPECT_EQ(setting("<formulaqx"), "<form" + setting("ulaqx"));
    EXPECT_EQ(setting("</Formulaqx"), "</Form" + setting("ulaqx"));
    EXPECT_EQ(prose("<formulaqx"), "<" + prose("formulaqx"));
}

TEST_F(SubstitutionTest, TakesNoAddressOutOfSomethingLonger)
{
    EXPECT_EQ(setting("5.19.18.7.9"), "5.19.18.7.9");
    setting(":::c633:6407");
    setting("<h2abc::7");
    EXPECT_EQ(texts.counts.addresses + texts.counts.kept_addresses, 0U);
    EXPECT_NE(setting("::c633:6407"), "::c633:6407");
    EXPECT_EQ(texts.counts.addresses, 1U);
}

TEST_F(SubstitutionTest, SaysWhetherItWouldKeepAll)
{
    for (const char *kept : {"", "::", "enable", "123456789", "HTTP8", "port1234", "enable 12, server"})
        EXPECT_TRUE(texts.is_known(kept)) << kept;
    for (const char *replaced :
         {"tallowfinch", "1234567890", "port12345", "zqv12", "8zqv", "port3x4y", "enable tallowfinch"})
        EXPECT_FALSE(texts.is_known(replaced)) << replaced;
}

TEST_F(SubstitutionTest, LeavesBlocksToOthers)
{
    const std::string block = "-----BEGIN KEY-----\nabcdefgh\n-----END KEY-----";
    EXPECT_NE(setting(block), block);
    std::vector<std::string> seen;
    texts.of_block = [&](std::string_view text) {
        seen.emplace_back(text);
        return std::string("(a block)");
    };
    EXPECT_EQ(setting("server " + block + " enable " + block), "server (a block) enable (a block)");
    EXPECT_EQ(seen, (std::vector{block, block}));
    EXPECT_EQ(secret(block + "\n"), "(a block)\n");
}

TEST_F(SubstitutionTest, MakesNoWordThatMeansSomething)
{
    for (char one = 'a'; one <= 'z'; one++)
        for (char two = 'a'; two <= 'z'; two++) {
            std::string word{one, two};
            EXPECT_TRUE(known.has(word) || !known.has(setting(word))) << word;
        }
}

TEST_F(SubstitutionTest, LeavesNothingOfProse)
{
    std::string other = prose("\"The server of Ida, +47 22 33 44 55, is at 203.0.113.9 or 127.0.0.1.\"");
    for (const char *word : {"The", "server", "Ida", "22 33", "203.0.113.9"})
        EXPECT_FALSE(has(other, word)) << other;
    EXPECT_TRUE(has(other, "127.0.0.1.\"")) << other;
}

TEST_F(SubstitutionTest, LeavesEscapesAlone)
{
    EXPECT_TRUE(has(setting(R"(^\d+\.\w\"tallow$)"), R"(^\d+\.\w\")"));
    EXPECT_EQ(setting("\\\xc3\xb6zq"), "\\" + setting("\xc3\xb6zq"));
    EXPECT_EQ(setting("enable\\"), "enable\\");
    EXPECT_EQ(setting("%4zq"), "%" + setting("4zq"));
    std::string percent = setting("%74allow");
    EXPECT_EQ('%', percent[0]);
    EXPECT_FALSE(has(percent, "74"));
    EXPECT_EQ(std::string::npos, percent.substr(1, 2).find_first_not_of("0123456789abcdef"));
}

TEST_F(SubstitutionTest, LeavesOnlyTheShapeOfASecret)
{
    std::string other = secret("\"enable-10.18.0.1-Port\"");
    EXPECT_EQ(std::string("\"enable-10.18.0.1-Port\"").size(), other.size());
    for (const char *part : {"enable", "10.18", "Port"})
        EXPECT_FALSE(has(other, part)) << other;
    EXPECT_EQ('"', other.front());
    EXPECT_TRUE(has(secret("said to be ENCRYPTED here"), " ENCRYPTED "));
    EXPECT_EQ("ENC ", secret("ENC 4nF0gk2rWm6s").substr(0, 4));
    EXPECT_NE("ENC 4nF0gk2rWm6s", secret("ENC 4nF0gk2rWm6s"));
}

/* What an upgrade makes of it. */
static std::string opened(const std::string &encoded)
{
    char inner[MIGR_SECRET_SIZE + 1] = {}, plain[MIGR_SECRET_SIZE + 1] = {};
    copyof_crv_decode(encoded.c_str(), inner);
    int length = b64_decode(inner, plain, MIGR_SECRET_SIZE);
    return {plain, static_cast<size_t>(std::max(length, 0))};
}

TEST_F(SubstitutionTest, OpensOldSecretsAsOthersOfTheSameLength)
{
    static const std::string old = "MZxS5/IhOPBoHxhDvp45EWvu2yKO+hyXoXGua9KUfGKYKIodfXXO/DlkN3xbvSq/"
                                   "9PtuNRC9NSzdTJLtY8TzxoU10cPgj9E0PPHKKVBxPNdzlFRj";
    ASSERT_EQ("quay-Side-1881", opened(old));
    std::string other = command::other_old_secret(old + "\"", permutation);
    ASSERT_EQ(old.size() + 1, other.size());
    EXPECT_EQ('"', other.back());
    EXPECT_EQ(permutation.of("quay-Side-1881"), opened(other));
}

TEST_F(SubstitutionTest, FindsAsLittleInWhatIsNoOldSecret)
{
    static const std::string nothing =
        "ESIzRDGuWMo/"
        "wwQc4qnzxlvSJyVAtHTKyiOKeyqLaCqu6hBZAcvJva1vvPBogvABBbQ9aANGGYTGKNzYAnHE26pVdQ89L9mHvwMRYYlPeVC61fI1";
    ASSERT_EQ("", opened(nothing));
    std::string other = command::other_old_secret(nothing, permutation);
    EXPECT_NE(nothing, other);
    EXPECT_EQ("", opened(other));
}

TEST_F(SubstitutionTest, KeepsPagesOfTheImage)
{
    static const std::string page = "<html><body>\n<h1>Nothing is known of the gatekeeper here</h1></body></html>";
    EXPECT_NE(page, setting(page));
    known.add_page(page);
    EXPECT_EQ(page, setting(page));
    EXPECT_NE(page + " Ida", setting(page + " Ida"));
    std::string shortest = "tallowfinch havnbyfinch orchardfinch abcd";
    for (std::string_view text : {std::string_view(shortest).substr(0, 39), std::string_view(shortest).substr(0, 40)}) {
        known.add_page(text);
        EXPECT_EQ(setting(std::string(text)) == text, text.size() == 40) << text;
    }
}

TEST_F(SubstitutionTest, KeepsTheOrderOfWords)
{
    std::set<std::string> words = {"Quay", "auction", "north", "root", "shop", "shopping", "zebra"};
    auto                  stays = [](std::string_view word) { return word == "root"; };
    auto                  made = command::in_order(words, permutation, stays, stays);
    EXPECT_EQ(words.size() - 1, made.size());
    made["root"] = "root";
    std::string last;
    for (const std::string &word : words) {
        EXPECT_LT(last, made[word]) << word;
        EXPECT_EQ(word.size(), made[word].size());
        EXPECT_EQ(word == "root", word == made[word]);
        last = made[word];
    }
}

TEST_F(SubstitutionTest, GoesByWhatASettingIsFor)
{
    static const std::string text = "#config-version=QA-A1X-5.50-CV-build0601-170328:opmode=0:vdom=1:user=ingrid\n"
                                    "#conf_file_ver=8125730461922\n"
                                    "config system snmp community\n"
                                    "    edit 1\n"
                                    "        set name \"enable\"\n"
                                    "        set odd-setting server\n"
                                    "        set comment \"server\"\n"
                                    "        set passwd \"server\"\n"
                                    "        set passwd-check enable\n"
                                    "    next trailing ingrid\n"
                                    "    edit \"server\"\n"
                                    "    next\n"
                                    "a line that ingrid wrote\n"
                                    "end\n";
    std::string              other = command::other_configuration(text, texts);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(other.begin(), other.end(), '\n'));
    EXPECT_TRUE(other.starts_with("#config-version=QA-A1X-5.50-CV-build0601-170328:opmode=0:vdom=1:user="));
    EXPECT_FALSE(has(other, "8125730461922"));
    EXPECT_FALSE(has(other, "ingrid")) << other;
    EXPECT_TRUE(has(other, "set odd-setting server\n"));
    EXPECT_TRUE(has(other, "set passwd-check enable\n"));
    EXPECT_FALSE(has(other, "comment \"server\""));
    EXPECT_FALSE(has(other, "passwd \"server\""));
    EXPECT_FALSE(has(other, "name \"enable\"")) << "the name of a community is a secret";
    EXPECT_FALSE(has(other, "edit \"server\"")) << "and so is that of its entry";
    EXPECT_TRUE(has(other, "edit 1\n"));
}

TEST_F(SubstitutionTest, NamesFilesLikeTheEntriesThatTheyBelongTo)
{
    EXPECT_EQ(setting("blog_2016") + ".cer", command::other_file_name("blog_2016.cer", texts));
    EXPECT_EQ("sys_domain." + setting("tallow.finch") + ".conf.gz",
              command::other_file_name("sys_domain.tallow.finch.conf.gz", texts));
    EXPECT_EQ("sys_global.conf.gz", command::other_file_name("sys_global.conf.gz", texts));
}

/* Also where the value could be a word of anybody's. */
TEST_F(SubstitutionTest, TakesForASecretWhatIsNamedSo)
{
    auto keeps = [&](const std::string &set) {
        std::string line = "        set " + set + "\n";
        return has(command::other_configuration("#\n#\nconfig lab desk\n" + line + "end\n", texts), line);
    };
    for (const char *name : {"passwd", "old-password", "pass", "PASSPHRASE", "\"my secret\"", "psk", "ftp,pwd",
                             "auth-token", "community", "passwd2", "password12"})
        EXPECT_FALSE(keeps(std::string(name) + " \"server\"")) << name;
    for (const char *set : {"passwd enable", "passwd disable", "passwords server", "secret-check enable",
                            "pass-port server", "key server"})
        EXPECT_TRUE(keeps(set)) << set;
    EXPECT_FALSE(keeps("secret-check \"ENC server\""));
    EXPECT_FALSE(keeps("key tallowfinch"));
    for (const char *name : {"comment", "My-Description", "notes", "contact", "location", "first-name", "last-name",
                             "alias", "owner", "administrator", "phone", "headline"})
        EXPECT_FALSE(keeps(std::string(name) + " server")) << name;
    EXPECT_TRUE(keeps("place server"));
}

TEST_F(SubstitutionTest, ReplacesNamesThatNoReleaseHas)
{
    std::string longest(64, 'x'), longer(65, 'x');
    auto        stays = [&](const std::string &name) {
        std::string line = "config " + name + "\n";
        return has(command::other_configuration("#\n#\n" + line + "end\n", texts), line);
    };
    for (const std::string &name :
         {std::string("tallow-finch_2"), std::string("tallow finch"), std::string("t,u"), longest})
        EXPECT_TRUE(stays(name)) << name;
    for (const std::string &name : {longer, std::string("tallow.finch"), std::string("tallow@finch")})
        EXPECT_FALSE(stays(name)) << name;
}

TEST_F(SubstitutionTest, FindsPassphrasesOfCertificatesAlone)
{
    std::string text = "config system certificate local\n    edit 1\n        set password \"sesame\"\n"
                       "        set private-key x\n    next\nend\n"
                       "config system admin\n    set password other\nend\n";
    EXPECT_EQ(command::passphrases_in(text), std::vector<std::string>{"sesame"});
}

TEST_F(SubstitutionTest, CountsWhatItDoes)
{
    setting("tallowfinch tallowfinch 1234567890 12345 server 203.0.113.9 127.0.0.1 02:1A:2b:3c:4d:5e 1a2b3c");
    prose("Ida 7");
    secret("sesame");
    EXPECT_EQ(texts.counts.words, 4U);
    EXPECT_EQ(texts.counts.numbers, 2U);
    EXPECT_EQ(texts.counts.kept_numbers, 1U);
    EXPECT_EQ(texts.counts.kept_words, 1U);
    EXPECT_EQ(texts.counts.addresses, 1U);
    EXPECT_EQ(texts.counts.kept_addresses, 1U);
    EXPECT_EQ(texts.counts.devices, 1U);
    EXPECT_EQ(texts.counts.secrets, 1U);
}
