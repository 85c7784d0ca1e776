/* Which sets hold secrets, and what is shown in their place. */
#include "explain/secrets.h"

#include "explain/shown_lines.h"
#include "support/trees.h"

using support::parse;

class Secrets : public support::TreeTest {
  protected:
    Secrets()
    {
        migr_observe_changes([](const migr_change *) {});
    }
    ~Secrets() override
    {
        migr_observe_changes(nullptr);
    }
    static std::string hidden(const char *text)
    {
        EXPECT_EQ(0, parse(text));
        command::ToldTree tree;
        command::PartText part;
        tree.begin(migr_main.root);
        take_part_text(tree, part);
        command::ShownLines shown(tree, part, false);
        std::string         all;
        for (uint32_t line = 0; line < part.lines.size(); line++)
            all += shown.text(line, command::never) + "\n";
        return all;
    }
};

TEST_F(Secrets, AreHiddenAtEveryDepth)
{
    std::string shown =
        hidden("config a\n set passwd one-secret\n edit 1\n  set private-key \"-----BEGIN PRIVATE KEY-----\n"
               "two-secret\n-----END PRIVATE KEY-----\"\n  config c\n   set smtp-password three-secret\n"
               "   edit f\n    set pass ENC four-secret\n   next\n  end\n next\n config d\n"
               "  set note \"-----BEGIN RSA PRIVATE KEY-----five-secret\"\n end\nend\n");
    EXPECT_EQ(std::string::npos, shown.find("-secret")) << shown;
    for (const char *name : {"set passwd (hidden ", "set private-key (hidden ", "set smtp-password (hidden ",
                             "set pass (hidden ", "set note (hidden "})
        EXPECT_NE(std::string::npos, shown.find(name)) << name;
}

TEST_F(Secrets, GoByTheirNames)
{
    for (const char *name : {"passphrase",
                             "key",
                             "token",
                             "community",
                             "pwd",
                             "api-key",
                             "pre-shared-key",
                             "pass",
                             "smtp-pass",
                             "passwd",
                             "password",
                             "admin-passwd",
                             "private-key",
                             "secret",
                             "psk",
                             "auth-pwd",
                             "PassPhrase",
                             "KEY",
                             "Token",
                             "COMMUNITY",
                             "Pwd",
                             "Api-Key",
                             "Pre-Shared-Key",
                             "Smtp-PASS",
                             "rest-api-key",
                             "token-value"}) {
        std::string text = "config a\n    set " + std::string(name) + " 12345\nend\n";
        std::string shown = hidden(text.c_str());
        EXPECT_NE(std::string::npos, shown.find("set " + std::string(name) + " (hidden ")) << shown;
    }
}

/* As a hand may have written them. */
TEST_F(Secrets, GoByTheirNamesInQuotesToo)
{
    std::string shown =
        hidden("config system snmp community\n    edit 1\n        set \"name\" one-secret\n    next\nend\n"
               "config a\n    set \"key\" two-secret\n    set \"smtp pass\" three-secret\nend\n");
    EXPECT_EQ(std::string::npos, shown.find("-secret")) << shown;
    EXPECT_NE(std::string::npos, shown.find("set \"key\" (hidden ")) << shown;
}

TEST_F(Secrets, TheNameOfACommunity)
{
    std::string shown = hidden("config system snmp community\n edit 1\n  set name public-secret\n  set status enable\n"
                               "  config hosts\n   edit 2\n    set name host\n   next\n  end\n  set NAME other-secret\n"
                               " next\nend\nconfig system snmp user\n edit 1\n  set name operator\n next\nend\n"
                               "config a\n config Community\n  edit x\n   set name third-secret\n  next\n end\nend\n");
    EXPECT_EQ(std::string::npos, shown.find("-secret")) << shown;
    for (const char *stays : {"set name host\n", "set name operator\n", "edit 1\n", "set status enable\n"})
        EXPECT_NE(std::string::npos, shown.find(stays)) << stays << shown;
}

TEST_F(Secrets, EverythingElseStays)
{
    const char text[] = "config a\n    set strong-password enable\n    set password-policy disable\n"
                        "    set passive yes\n    set certificate x\n    set keyword b\n    set monkey c\n"
                        "    set bypass d\n    set name e\n    edit password\n    next\nend\n";
    EXPECT_EQ(text, hidden(text));
}

TEST_F(Secrets, EqualOnesHaveEqualMarks)
{
    std::string shown =
        hidden("config a\n set passwd x\nend\nconfig b\n set password x\nend\nconfig c\n set passwd y\nend\n");
    auto mark = [&](const char *block) {
        size_t at = shown.find("(hidden", shown.find(block));
        return shown.substr(at, shown.find(')', at) - at);
    };
    EXPECT_EQ(mark("config a"), mark("config b"));
    EXPECT_NE(mark("config a"), mark("config c"));
}
