/* Private keys, encrypted as the firmware does it; libcrypto is asked whether it can read them. Which keys get
 * encrypted is the callbacks' matter. */
#include "platform/platform.h"
#include "support/appliance_root.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

using support::ApplianceRoot;

namespace {

struct FreeKey {
    void operator()(EVP_PKEY *key) const
    {
        EVP_PKEY_free(key);
    }
};
struct FreeStream {
    void operator()(BIO *stream) const
    {
        BIO_free_all(stream);
    }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;
using Stream = std::unique_ptr<BIO, FreeStream>;

} // namespace

static std::string content_of(BIO *stream)
{
    char *bytes = nullptr;
    long  length = BIO_get_mem_data(stream, &bytes);
    return std::string(bytes, static_cast<size_t>(length));
}

/* "BEGIN RSA PRIVATE KEY" or "BEGIN EC PRIVATE KEY": what most configurations hold. */
static std::string traditional_text(EVP_PKEY *key)
{
    Stream out(BIO_new(BIO_s_mem()));
    EXPECT_EQ(PEM_write_bio_PrivateKey_traditional(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr), 1);
    return content_of(out.get());
}

static std::string pkcs8_text(EVP_PKEY *key)
{
    Stream out(BIO_new(BIO_s_mem()));
    EXPECT_EQ(PEM_write_bio_PKCS8PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr), 1);
    return content_of(out.get());
}

static Key opened(const std::string &text, const std::string &passphrase)
{
    Stream in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    return Key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, const_cast<char *>(passphrase.c_str())));
}

/* The result in a buffer as a caller offers it: twice the text's length, on the heap so that an overrun shows. */
static std::string encrypted(const std::string &text)
{
    std::vector<char> buffer(std::max<size_t>(text.size() * 2, text.size() + 1), '\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    key_encrypt(buffer.data());
    return buffer.data();
}

static void expect_encrypted(const ApplianceRoot &root, EVP_PKEY *key, const std::string &text,
                             const std::string &passphrase)
{
    std::string log = support::expect_in_root(root, [&] {
        std::string result = encrypted(text + "\"");
        EXPECT_EQ(result.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----\n", 0), 0u) << result;
        EXPECT_EQ(result.find('"'), std::string::npos);
        Key again = opened(result, passphrase);
        ASSERT_TRUE(again);
        EXPECT_EQ(EVP_PKEY_eq(again.get(), key), 1);
        EXPECT_FALSE(opened(result, passphrase + "x"));
        EXPECT_EQ(encrypted(result + "\""), result);
    });
    EXPECT_EQ(log, "");
}

TEST(KeyEncryption, KeyOpensWithThePassphrase)
{
    ApplianceRoot root;
    root.write("/data/etc/key.secret", "correct horse\nsecond line\n");
    Key rsa(EVP_RSA_gen(2048));
    Key curve(EVP_EC_gen("P-256"));
    for (EVP_PKEY *key : {rsa.get(), curve.get()}) {
        expect_encrypted(root, key, traditional_text(key), "correct horse");
        expect_encrypted(root, key, pkcs8_text(key), "correct horse");
    }
}

TEST(KeyEncryption, PassphraseNeedsNoNewline)
{
    ApplianceRoot root;
    root.write("/data/etc/key.secret", "no end");
    Key key(EVP_EC_gen("P-256"));
    expect_encrypted(root, key.get(), traditional_text(key.get()), "no end");
}

TEST(KeyEncryption, WorksWithoutQuoteAtTheEnd)
{
    ApplianceRoot root;
    root.write("/data/etc/key.secret", "secret\n");
    Key key(EVP_RSA_gen(2048));
    support::expect_in_root(root, [&] {
        Key again = opened(encrypted(traditional_text(key.get())), "secret");
        ASSERT_TRUE(again);
        EXPECT_EQ(EVP_PKEY_eq(again.get(), key.get()), 1);
    });
}

/* The schemes by name, from the record itself: PBES2 outside, AES-256-CBC within. */
TEST(KeyEncryption, SchemeIsPbes2WithAes256Cbc)
{
    ApplianceRoot root;
    root.write("/data/etc/key.secret", "secret\n");
    Key key(EVP_EC_gen("P-256"));
    support::expect_in_root(root, [&] {
        std::string text = encrypted(traditional_text(key.get()) + "\"");
        Stream      in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
        X509_SIG   *record = PEM_read_bio_PKCS8(in.get(), nullptr, nullptr, nullptr);
        ASSERT_TRUE(record);
        const X509_ALGOR  *algorithm = nullptr;
        const ASN1_OBJECT *name = nullptr;
        const void        *parameter = nullptr;
        int                type = 0;
        X509_SIG_get0(record, &algorithm, nullptr);
        X509_ALGOR_get0(&name, &type, &parameter, algorithm);
        EXPECT_EQ(OBJ_obj2nid(name), NID_pbes2);
        PBE2PARAM *scheme = static_cast<PBE2PARAM *>(
            ASN1_item_unpack(static_cast<const ASN1_STRING *>(parameter), ASN1_ITEM_rptr(PBE2PARAM)));
        ASSERT_TRUE(scheme);
        EXPECT_EQ(OBJ_obj2nid(scheme->encryption->algorithm), NID_aes_256_cbc);
        PBE2PARAM_free(scheme);
        X509_SIG_free(record);
    });
}

TEST(KeyEncryption, SameKeyTwiceGivesTwoTexts)
{
    ApplianceRoot root;
    root.write("/data/etc/key.secret", "secret\n");
    Key key(EVP_EC_gen("P-256"));
    support::expect_in_root(root, [&] {
        std::string text = traditional_text(key.get());
        EXPECT_NE(encrypted(text), encrypted(text));
    });
}

TEST(KeyEncryption, EncryptedTextOnlyLosesTheQuote)
{
    ApplianceRoot root;
    root.write("/data/etc/key.secret", "secret\n");
    std::string log = support::expect_in_root(root, [] {
        EXPECT_EQ(encrypted("-----BEGIN ENCRYPTED PRIVATE KEY-----\nMII\n\""),
                  "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMII\n");
        EXPECT_EQ(encrypted("Proc-Type: 4,ENCRYPTED"), "Proc-Type: 4,ENCRYPTED");
    });
    EXPECT_EQ(log, "");
}

TEST(KeyEncryption, TextThatIsNoKeyOnlyLosesTheQuote)
{
    ApplianceRoot root;
    root.write("/data/etc/key.secret", "secret\n");
    std::string log = support::expect_in_root(root, [] {
        for (std::string text :
             {"no key", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n", "%s%n%s", ""})
            EXPECT_EQ(encrypted(text + "\""), text);
        EXPECT_EQ(encrypted("no quote"), "no quote");
        EXPECT_EQ(encrypted("two\"\""), "two\"");
    });
    std::string line = "key_encrypt: no private key in PEM form, the text stays as it is\n";
    EXPECT_EQ(log, line + line + line + line + line + line);
}

/* So short a key more than doubles when it is encrypted. */
TEST(KeyEncryption, ResultThatWouldNotFit)
{
    ApplianceRoot root;
    root.write("/data/etc/key.secret", "secret\n");
    Key         key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    std::string text = pkcs8_text(key.get());
    std::string log = support::expect_in_root(root, [&] { EXPECT_EQ(encrypted(text + "\""), text); });
    EXPECT_EQ(log, "key_encrypt: an encrypted private key is too long for its place, the key stays as it is\n");
}

TEST(KeyEncryption, NoPassphraseIsSaidOnce)
{
    Key         key(EVP_EC_gen("P-256"));
    std::string text = traditional_text(key.get());
    for (const char *secret : {"", "\n", "\nsecond line\n"}) {
        ApplianceRoot root;
        root.write("/data/etc/key.secret", secret);
        std::string log = support::expect_in_root(root, [&] {
            EXPECT_EQ(encrypted(text + "\""), text);
            EXPECT_EQ(encrypted(text + "\""), text);
        });
        EXPECT_EQ(log, "key_encrypt: no passphrase in the first line of /data/etc/key.secret, private keys stay as "
                       "they are\n");
    }
}

TEST(KeyEncryption, NoPassphraseFile)
{
    ApplianceRoot root;
    Key           key(EVP_EC_gen("P-256"));
    std::string   text = traditional_text(key.get());
    std::string   log = support::expect_in_root(root, [&] { EXPECT_EQ(encrypted(text + "\""), text); });
    EXPECT_NE(log, "");
}

TEST(KeyEncryption, PassphraseLongerThanPemTakes)
{
    Key         key(EVP_EC_gen("P-256"));
    std::string text = traditional_text(key.get());

    ApplianceRoot longest;
    longest.write("/data/etc/key.secret", std::string(1023, 'p') + "\n");
    expect_encrypted(longest, key.get(), text, std::string(1023, 'p'));

    ApplianceRoot too_long;
    too_long.write("/data/etc/key.secret", std::string(1024, 'p') + "\n");
    support::expect_in_root(too_long, [&] { EXPECT_EQ(encrypted(text + "\""), text); });
}

TEST(KeyEncryption, NothingToEncrypt)
{
    key_encrypt(nullptr);
    char empty[1] = "";
    key_encrypt(empty);
    EXPECT_STREQ(empty, "");
}
