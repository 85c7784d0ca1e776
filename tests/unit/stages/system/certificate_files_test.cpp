/* What no case can show of certificates' files and keys: what the platform is given, limits, and that no secret
 * stays in memory. */
#include "stages/system/certificate_files.h"

#include "key_material.h"
#include "support/failing_memory.h"
#include "tree/operations.h"
#include "unit/stages/passes.h"
#include "unit/stages/watched_calls.h"
#include "walk/cursors.h"

#include <cstdlib>
#include <cstring>

using support::ApplianceRoot;

namespace {

const std::string passphrase = "correct horse battery staple";
const std::string beginning_of_encrypted = "\"-----BEGIN ENCRYPTED PRIVATE KEY-----\n";

std::string one_edit(const std::string &table, const std::string &sets = "")
{
    return "config " + table + "\nedit a\n" + sets + "next\nend\n";
}

const std::string local = one_edit("system certificate local");
const std::string admin = one_edit("system admin-certificate local");

/* What a set of the written text has between its quotes, or "(none)". */
std::string value_in(const std::string &text, const std::string &name)
{
    std::string begin = "set " + name + " \"";
    size_t      start = text.find(begin);
    if (start == std::string::npos)
        return "(none)";
    start += begin.size();
    return text.substr(start, text.find('"', start) - start);
}

/* An appliance with a passphrase and the files of the entry "a" in the local table of the domain "root". */
class CertificateFiles : public testing::Test {
  protected:
    ApplianceRoot root;

    void SetUp() override
    {
        root.write("/data/etc/key.secret", passphrase + "\n");
    }

    void TearDown() override
    {
        watched::encrypt = nullptr;
    }

    void file(const std::string &extension, const std::string &content)
    {
        root.write("/data/etc/cert/local/root/a." + extension, content);
    }
};

class KeyOfAnySize : public CertificateFiles, public testing::WithParamInterface<size_t> {};

} // namespace

/* A key and a certificate have room for their quotes only up to 4092 bytes. */
TEST_P(KeyOfAnySize, IsLoadedAndEncryptedWhileItFits)
{
    const size_t size = GetParam();
    const bool   fits = size <= 4092;
    std::string  key = material::padded(material::rsa_key(), size);
    std::string  certificate = material::padded(material::certificate(), size);
    file("key", key);
    file("cer", certificate);
    file("password", std::string(size, 'p'));
    support::expect_in_root(root, [&] {
        std::string text = after_row(local, "_change_local_certificate");
        std::string encrypted = value_in(text, "private-key");
        EXPECT_EQ(fits ? certificate : "(none)", value_in(text, "certificate"));
        EXPECT_EQ(fits, material::is_certificate(value_in(text, "certificate")));
        EXPECT_EQ(fits, material::is_same_key(key, encrypted, passphrase));
        EXPECT_FALSE(material::is_same_key(key, encrypted, "another passphrase"));
        EXPECT_EQ(fits, encrypted.ends_with("\n-----END ENCRYPTED PRIVATE KEY-----\n"));
        EXPECT_EQ(size <= 4093 ? std::string(size, 'p') : "(none)", value_in(text, "passwd"));
        EXPECT_EQ(fits ? 1u : 0u, watched::encrypted_texts.size());
    });
}

INSTANTIATE_TEST_SUITE_P(Limits, KeyOfAnySize, testing::Values(4000, 4091, 4092, 4093, 4094, 4095, 4096));

TEST_F(CertificateFiles, KeysOfEachFormAreReadBack)
{
    for (const std::string &key : {material::rsa_key(), material::rsa_key_pkcs8(), material::ec_key()}) {
        file("key", key);
        support::expect_in_root(root, [&] {
            std::string text = after_row(local, "_change_local_certificate");
            EXPECT_NE(std::string::npos, text.find("set private-key " + beginning_of_encrypted));
            EXPECT_TRUE(material::is_same_key(key, value_in(text, "private-key"), passphrase));
            EXPECT_EQ(std::string::npos, text.find(key));
        });
    }
}

TEST_F(CertificateFiles, FilesStayAsTheyAre)
{
    file("key", material::rsa_key());
    file("cer", material::certificate());
    file("password", "secret");
    support::Listing before = root.listing();
    support::expect_in_root(root, [] { after_stage(local, 0x50050); });
    EXPECT_EQ(before, root.listing());
}

/* In the whole stage keys that stand in the configuration are encrypted in both tables, keys from files only in one. */
TEST_F(CertificateFiles, OnlyAdministrationsKeysFromFilesStayClear)
{
    const std::string &key = material::ec_key();
    file("key", key);
    root.write("/data/etc/globalcert/local/root/a.key", key);
    std::string inline_key = "set private-key \"" + key + "\"\n";
    support::expect_in_root(root, [&] {
        std::string from_file = value_in(after_stage(local, 0x50050), "private-key");
        EXPECT_TRUE(material::is_same_key(key, from_file, passphrase));
        std::string from_admin_file = value_in(after_stage(admin, 0x50050), "private-key");
        EXPECT_EQ(key, from_admin_file);
        std::string stood =
            value_in(after_stage(one_edit("system admin-certificate local", inline_key), 0x50050), "private-key");
        EXPECT_TRUE(material::is_same_key(key, stood, passphrase));
        std::string both = after_stage(one_edit("system certificate local", inline_key), 0x50050);
        EXPECT_EQ(both.find("private-key"), both.find("private-key " + beginning_of_encrypted));
        EXPECT_NE(both.find("private-key"), both.rfind("private-key " + beginning_of_encrypted));
    });
}

TEST_F(CertificateFiles, AKeyFileIsPassedOnEvenIfItIsEncryptedAlready)
{
    std::string encrypted = "-----BEGIN ENCRYPTED PRIVATE KEY-----\nxyz\n";
    file("key", encrypted);
    support::expect_in_root(root, [&] {
        EXPECT_EQ(encrypted, value_in(after_stage(local, 0x50050), "private-key"));
        EXPECT_EQ(std::vector<std::string>{encrypted + "\""}, watched::encrypted_texts);
        watched::encrypted_texts.clear();
        std::string in_place = one_edit("system admin-certificate local", "set private-key \"" + encrypted + "\"\n");
        EXPECT_EQ(encrypted, value_in(after_stage(in_place, 0x50050), "private-key"));
        EXPECT_TRUE(watched::encrypted_texts.empty());
    });
}

/* The platform gets the text behind an opening quote, with the closing one, and a text without quotes as it stands. */
TEST_F(CertificateFiles, WhatThePlatformGets)
{
    watched::encrypt = [](char *) {};
    auto encrypted = [](const std::string &value) {
        watched::encrypted_texts.clear();
        std::string text = after_row(one_edit("system certificate local", "set private-key " + value + "\n"),
                                     "_encrypt_local_certificate_key");
        size_t      start = text.find("private-key ") + strlen("private-key ");
        return watched::encrypted_texts.at(0) + " -> " + text.substr(start, text.find('\n', start) - start);
    };
    support::expect_in_root(root, [&] {
        EXPECT_EQ("key\" -> \"key\"\"", encrypted("\"key\""));
        EXPECT_EQ("key -> key\"", encrypted("key"));
        EXPECT_EQ("\" -> \"\"\"", encrypted("\"\""));
    });
}

TEST_F(CertificateFiles, AnEmptyResultLeavesTheKey)
{
    watched::encrypt = [](char *text) { *text = '\0'; };
    support::expect_in_root(root, [&] {
        auto encrypted = [](const std::string &value) {
            return after_row(one_edit("system certificate local", "set private-key " + value + "\n"),
                             "_encrypt_local_certificate_key");
        };
        EXPECT_NE(std::string::npos, encrypted("key").find("set private-key key\n"));
        /* The opening quote that is left of this one is no key either. */
        EXPECT_NE(std::string::npos, encrypted("\"key\"").find("set private-key \"key\"\n"));
    });
}

TEST_F(CertificateFiles, AResultThatIsTooLongLeavesTheKey)
{
    size_t length = 0;
    watched::encrypt = [&](char *text) {
        memset(text, 'e', length);
        text[length] = '\0';
    };
    support::expect_in_root(root, [&] {
        auto encrypted = [&](size_t result) {
            length = result;
            std::string text = after_row(one_edit("system certificate local", "set private-key \"key\"\n"),
                                         "_encrypt_local_certificate_key");
            return value_in(text, "private-key");
        };
        /* The value has five characters, so twice that is the room, the opening quote included. */
        EXPECT_EQ(std::string(9, 'e'), encrypted(9));
        EXPECT_EQ("key", encrypted(10));
    });
}

TEST_F(CertificateFiles, SetsWithoutAValueArePassedOver)
{
    support::expect_in_root(root, [] {
        after_pass(one_edit("system certificate local", "set private-key x\nset type csr\n"), [] {
            config_node *set = migr_main.root.top_list->edit_list->set_list;
            free(set->value);
            set->value = nullptr;
            free(set->next->value);
            set->next->value = nullptr;
            run_row("_encrypt_local_certificate_key");
            run_row("_change_local_certificate");
            run_row("_change_local_admin_certificate");
            EXPECT_EQ(nullptr, set->value);
        });
    });
    EXPECT_TRUE(watched::encrypted_texts.empty());
}

TEST_F(CertificateFiles, LoadsOnlyAtTheEndOfAnEdit)
{
    file("cer", "text");
    support::expect_in_root(root, [] {
        after_pass(local, [] {
            config_node *edit = migr_main.root.top_list->edit_list;
            top[1] = migr_main.root.top_list;
            top[2] = edit;
            EXPECT_EQ(nullptr, _top_edt_load_prop("cert/local", "cer", "certificate"));
            EXPECT_EQ(nullptr, edit->set_list);
            top[4] = &EOB_NODE;
            config_node *set = _top_edt_load_prop("cert/local", "cer", "certificate");
            ASSERT_NE(nullptr, set);
            EXPECT_EQ(edit->set_list, set);
            EXPECT_STREQ("certificate", set->name);
            EXPECT_STREQ("\"text\"", set->value);
            set = _top_edt_load_prop("cert/local", "cer", "passwd");
            EXPECT_STREQ("text", set->value);
            EXPECT_EQ(nullptr, _top_edt_load_prop("cert/local", "csr", "certificate"));
            top[1] = top[2] = top[4] = &EMPTY_NODE;
        });
    });
}

/* Callbacks may be asked at any position, also where there is none. */
TEST_F(CertificateFiles, SentinelsAreHarmless)
{
    change_local_certificate_state       local_state = {};
    change_local_admin_certificate_state admin_state = {};
    int32_t                              progress[2] = {};
    support::expect_in_root(root, [&] {
        for (config_node *position : {&EMPTY_NODE, &EOB_NODE}) {
            top[4] = position;
            _change_local_certificate(1, &local_state, progress);
            _change_local_admin_certificate(1, &admin_state, progress);
            _change_ca_certificate(1, nullptr, progress);
            _remove_default_local_admin_certificate(1, nullptr, progress);
            _encrypt_local_certificate_key(1, nullptr, progress);
        }
        top[4] = &EMPTY_NODE;
        EXPECT_EQ(nullptr, EMPTY_NODE.set_list);
    });
}

TEST(EscapePropValue, QuotesAndEscapes)
{
    auto escaped = [](const char *value) {
        std::string result;
        after_pass("", [&] {
            config_node *set = make_config_node("passwd", value, MIGR_SET);
            EXPECT_EQ(set, _escape_prop_value(set));
            result = set->value;
        });
        return result;
    };
    EXPECT_EQ("\"\"", escaped(""));
    EXPECT_EQ("\"\"", escaped(nullptr));
    EXPECT_EQ("\"plain text\n%s\"", escaped("plain text\n%s"));
    EXPECT_EQ("\"\\'\\\\\\\"\"", escaped("'\\\""));
    /* 4095 characters are kept, wherever that cuts. */
    EXPECT_EQ("\"" + std::string(4093, 'p') + "\"", escaped(std::string(4093, 'p').c_str()));
    EXPECT_EQ("\"" + std::string(4094, 'p'), escaped(std::string(4094, 'p').c_str()));
    EXPECT_EQ("\"" + support::times(2047, "\\'"), escaped(std::string(4000, '\'').c_str()));
}

TEST(EscapePropValue, WithoutMemoryTheValueStays)
{
    after_pass("", [] {
        config_node *set = make_config_node("passwd", "it's", MIGR_SET);
        for (size_t failing : {1, 2}) {
            support::fail_allocation(failing);
            EXPECT_EQ(nullptr, _escape_prop_value(set));
            support::fail_allocation(0);
            EXPECT_STREQ("it's", set->value);
        }
    });
}

/* Whichever allocation fails, a key is there encrypted, or clear with its quotes, or not at all. */
TEST_F(CertificateFiles, EachAllocationMayFail)
{
    const std::string &key = material::ec_key();
    file("key", key);
    file("password", "it's");
    file("cer", material::certificate());
    support::expect_in_root(root, [&] {
        size_t clear_keys = 0;
        size_t missing_keys = 0;
        size_t plain_passwords = 0;
        size_t failing = 0;
        size_t made = 0;
        do {
            failing++;
            std::string text = after_pass(local, [&] {
                support::fail_allocation(failing);
                run_row("_change_local_certificate");
                made = support::allocations();
                support::fail_allocation(0);
            });
            std::string found = value_in(text, "private-key");
            EXPECT_TRUE(found == "(none)" || found == key || material::is_same_key(key, found, passphrase)) << found;
            clear_keys += found == key;
            missing_keys += found == "(none)" && failing > 1;
            plain_passwords += text.find("set passwd it's\n") != std::string::npos;
        } while (made >= failing);
        EXPECT_EQ(1u, clear_keys);      /* the room for the encrypted text */
        EXPECT_EQ(2u, missing_keys);    /* the set's record, its value */
        EXPECT_EQ(2u, plain_passwords); /* the escaped text, the new value */
    });
}

TEST_F(CertificateFiles, AnInlineKeyStaysWithoutMemory)
{
    support::expect_in_root(root, [] {
        std::string before = one_edit("system certificate local", "set private-key \"" + material::ec_key() + "\"\n");
        std::string after = after_pass(before, [] {
            top[0] = reinterpret_cast<config_node *>(sbuf_suffix);
            strcpy(sbuf_suffix, "certificate,local");
            top[1] = migr_main.root.top_list;
            top[2] = top[1]->edit_list;
            top[4] = top[2]->set_list;
            support::fail_allocation(1);
            _encrypt_local_certificate_key(1, nullptr, nullptr);
            support::fail_allocation(0);
            top[1] = top[2] = top[4] = &EMPTY_NODE;
        });
        EXPECT_EQ(material::ec_key(), value_in(after, "private-key"));
        EXPECT_TRUE(watched::encrypted_texts.empty());
    });
}

/* Once a key is encrypted, its clear text is in no memory that the library gives back, nor behind the new value. */
TEST_F(CertificateFiles, NoClearKeyStaysInMemory)
{
    std::string key = material::padded(material::ec_key(), 4000);
    std::string secret = material::ec_key().substr(100, 60);
    file("key", key);
    support::expect_in_root(root, [&] {
        after_pass(local, [&] {
            watched::look_for(secret);
            run_row("_change_local_certificate");
            EXPECT_EQ(0u, watched::found_in_freed_memory());
            watched::look_for("");
            config_node *set = migr_main.root.top_list->edit_list->set_list;
            ASSERT_NE(nullptr, set);
            ASSERT_EQ(beginning_of_encrypted, std::string(set->value).substr(0, beginning_of_encrypted.size()));
            EXPECT_LT(strlen(set->value), key.size());
            EXPECT_FALSE(watched::block_holds(set->value, secret));
        });
    });
}

/* The watch itself: it does find what is left in a block. */
TEST(WatchedCalls, FindWhatIsLeftInFreedMemory)
{
    char *volatile block = static_cast<char *>(malloc(200));
    strcpy(block, "the secret of the day");
    EXPECT_TRUE(watched::block_holds(block, "secret"));
    watched::look_for("secret");
    free(block);
    EXPECT_EQ(1u, watched::found_in_freed_memory());
    watched::look_for("");
}
