/* Keys and certificates that no sample has: each kind of signature, of text and of encryption, what is nested too deep,
 * and lines of other lengths. */
#include "anonymize/addresses.h"
#include "anonymize/key_blocks.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Key = std::shared_ptr<EVP_PKEY>;
using Certificate = std::shared_ptr<X509>;
using command::TextUse;

Key curve_key(const char *curve)
{
    return {EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve), EVP_PKEY_free};
}

Key rsa_key(size_t bits)
{
    return {EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", bits), EVP_PKEY_free};
}

Key group_key(const char *group)
{
    std::shared_ptr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY                     *key = nullptr;
    EXPECT_EQ(EVP_PKEY_keygen_init(context.get()), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_group_name(context.get(), group), 1);
    EXPECT_EQ(EVP_PKEY_keygen(context.get(), &key), 1);
    return {key, EVP_PKEY_free};
}

Key edwards_key(const char *name)
{
    return {EVP_PKEY_Q_keygen(nullptr, nullptr, name), EVP_PKEY_free};
}

template <typename Write> std::string pem_by(const Write &write)
{
    std::shared_ptr<BIO> out(BIO_new(BIO_s_mem()), BIO_free);
    EXPECT_EQ(write(out.get()), 1);
    char *text = nullptr;
    long  length = BIO_get_mem_data(out.get(), &text);
    return {text, static_cast<size_t>(length)};
}

template <typename Read> auto read_by(const std::string &text, const Read &read)
{
    std::shared_ptr<BIO> in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
    return read(in.get());
}

std::string public_pem(const Key &key)
{
    return pem_by([&](BIO *out) { return PEM_write_bio_PUBKEY(out, key.get()); });
}

Key public_key_of(const std::string &text)
{
    return {read_by(text, [](BIO *in) { return PEM_read_bio_PUBKEY(in, nullptr, nullptr, nullptr); }), EVP_PKEY_free};
}

std::string private_pem(const Key &key)
{
    return pem_by(
        [&](BIO *out) { return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

Key private_key_of(const std::string &text, const std::string &passphrase = "")
{
    auto *with = const_cast<char *>(passphrase.c_str());
    return {read_by(text, [&](BIO *in) { return PEM_read_bio_PrivateKey(in, nullptr, nullptr, with); }), EVP_PKEY_free};
}

std::string pem_of(const Certificate &certificate)
{
    return pem_by([&](BIO *out) { return PEM_write_bio_X509(out, certificate.get()); });
}

Certificate certificate_of(const std::string &text)
{
    return {read_by(text, [](BIO *in) { return PEM_read_bio_X509(in, nullptr, nullptr, nullptr); }), X509_free};
}

void add_name(X509_NAME *name, const char *field, const std::string &text, int kind = MBSTRING_UTF8)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    ASSERT_EQ(X509_NAME_add_entry_by_txt(name, field, kind, bytes, static_cast<int>(text.size()), -1, 0), 1)
        << field << text;
}

/* Of that key, signed by the other, with whatever else it is to have. */
Certificate made(const Key &key, const Key &signer, const EVP_MD *digest, const std::function<void(X509 *)> &more = {})
{
    Certificate certificate(X509_new(), X509_free);
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), 0x5a01020304050607);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
    X509_NAME *issuer = X509_NAME_new();
    add_name(issuer, "CN", "tallowfinch authority");
    X509_set_issuer_name(certificate.get(), issuer);
    X509_NAME_free(issuer);
    X509_set_pubkey(certificate.get(), key.get());
    if (more)
        more(certificate.get());
    EXPECT_GT(X509_sign(certificate.get(), signer.get(), digest), 0);
    return certificate;
}

void add_extension(X509 *certificate, int kind, const char *value)
{
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, nullptr, kind, value);
    ASSERT_TRUE(extension) << value;
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

/* One that nobody knows, with those bytes. */
void add_unknown_extension(X509 *certificate, const std::string &bytes)
{
    ASN1_OBJECT       *kind = OBJ_txt2obj("1.3.6.1.4.1.99999.7", 1);
    ASN1_OCTET_STRING *octets = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(octets, reinterpret_cast<const unsigned char *>(bytes.data()),
                          static_cast<int>(bytes.size()));
    X509_EXTENSION *extension = X509_EXTENSION_create_by_OBJ(nullptr, kind, 0, octets);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    ASN1_OCTET_STRING_free(octets);
    ASN1_OBJECT_free(kind);
}

std::string extension_bytes(const Certificate &certificate, int at)
{
    const ASN1_OCTET_STRING *octets = X509_EXTENSION_get_data(X509_get_ext(certificate.get(), at));
    return {reinterpret_cast<const char *>(ASN1_STRING_get0_data(octets)),
            static_cast<size_t>(ASN1_STRING_length(octets))};
}

int signature_length(const Certificate &certificate)
{
    const ASN1_BIT_STRING *signature = nullptr;
    X509_get0_signature(&signature, nullptr, certificate.get());
    return ASN1_STRING_length(signature);
}

/* The block's lines in that width, with that end. */
std::string in_lines(const std::string &pem, size_t width, const std::string &end)
{
    size_t      body = pem.find('\n') + 1, last = pem.find("-----END");
    std::string letters = pem.substr(body, last - body), out = pem.substr(0, body - 1) + end;
    std::erase(letters, '\n');
    for (size_t at = 0; at < letters.size(); at += width)
        out += letters.substr(at, width) + end;
    return out + pem.substr(last, pem.find_last_not_of('\n') + 1 - last);
}

/* Where lines end, and nothing else. */
std::vector<size_t> line_ends(const std::string &text)
{
    std::vector<size_t> ends;
    for (size_t at = text.find_first_of("\r\n"); at != std::string::npos; at = text.find_first_of("\r\n", at + 1))
        ends.push_back(at);
    return ends;
}

std::string encoded(unsigned char tag, const std::string &content)
{
    std::string length = content.size() < 0x80 ? std::string(1, static_cast<char>(content.size()))
                                               : std::string{'\x82', static_cast<char>(content.size() >> 8),
                                                             static_cast<char>(content.size() & 0xff)};
    return std::string(1, static_cast<char>(tag)) + length + content;
}

class MadeUpKeys : public testing::Test {
  protected:
    std::string other(const std::string &text)
    {
        return blocks.of(text.substr(0, text.find_last_not_of('\n') + 1)) + "\n";
    }
    Certificate other(const Certificate &certificate)
    {
        return certificate_of(other(pem_of(certificate)));
    }
    std::string word(const std::string &old)
    {
        return texts.of(old, TextUse::setting);
    }

    command::KnownWords   known;
    command::Permutation  permutation{"a secret of a test, long enough"};
    command::Substitution texts{known, permutation};
    command::KeyBlocks    blocks{texts};
};

} // namespace

TEST_F(MadeUpKeys, KeepTheKindAndLengthOfASignatureByAStranger)
{
    Key subject = curve_key("P-256");
    struct Signer {
        Key           key;
        const EVP_MD *digest;
        int           slack; /* bytes by which signatures of one key differ */
    };
    const Signer signers[] = {{rsa_key(1024), EVP_sha256(), 0},      {rsa_key(1536), EVP_sha384(), 0},
                              {edwards_key("ED25519"), nullptr, 0},  {curve_key("P-256"), EVP_sha256(), 6},
                              {curve_key("P-384"), EVP_sha384(), 6}, {curve_key("P-521"), EVP_sha512(), 6},
                              {curve_key("P-256"), EVP_sha512(), 6}};
    for (const Signer &signer : signers) {
        Certificate old = made(subject, signer.key, signer.digest);
        std::string now_pem = other(pem_of(old));
        Certificate now = certificate_of(now_pem);
        ASSERT_TRUE(now);
        EXPECT_EQ(now_pem.size(), pem_of(old).size());
        EXPECT_EQ(X509_get_signature_nid(now.get()), X509_get_signature_nid(old.get()));
        EXPECT_LE(std::abs(signature_length(now) - signature_length(old)), signer.slack);
        EXPECT_EQ(X509_verify(now.get(), signer.key.get()), 0) << "the old one has signed it";
    }
}

TEST_F(MadeUpKeys, FitTheirPublicHalves)
{
    const Key keys[] = {curve_key("P-256"), rsa_key(1024), edwards_key("ED25519"), edwards_key("ED448"),
                        group_key("ffdhe2048")};
    for (const Key &key : keys) {
        Key fresh = public_key_of(other(public_pem(key)));
        ASSERT_TRUE(fresh);
        EXPECT_EQ(EVP_PKEY_eq(fresh.get(), private_key_of(other(private_pem(key))).get()), 1);
        EXPECT_NE(EVP_PKEY_eq(fresh.get(), key.get()), 1);
    }
    EXPECT_EQ(texts.counts.keys, 10U);
}

TEST_F(MadeUpKeys, KeepTheFormInWhichAPointIsWritten)
{
    Key key = curve_key("P-256");
    ASSERT_EQ(EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, "compressed"), 1);
    std::string pem = public_pem(key);
    EXPECT_EQ(other(pem).size(), pem.size());
    EXPECT_LT(pem.size(), public_pem(curve_key("P-256")).size());
}

TEST_F(MadeUpKeys, KeepTheirLines)
{
    std::string pem = public_pem(curve_key("P-256"));
    for (const char *end : {"\n", "\r\n"})
        for (size_t width : {64, 76, 40, 124}) {
            std::string old = in_lines(pem, width, end), now = blocks.of(old);
            EXPECT_EQ(line_ends(now), line_ends(old)) << width;
            EXPECT_EQ(now.size(), old.size());
            EXPECT_TRUE(public_key_of(now)) << now;
        }
}

TEST_F(MadeUpKeys, AreLearnedFromATextOfMany)
{
    Key  authority = curve_key("P-256"), subject = curve_key("P-384");
    auto name_it = [](X509 *certificate) {
        add_name(X509_get_subject_name(certificate), "CN", "tallowfinch authority");
    };
    std::string top = pem_of(made(authority, authority, EVP_sha256(), name_it));
    std::string broken = "-----BEGIN CERTIFICATE-----\nTm90aGluZw==\n-----END CERTIFICATE-----\n";
    blocks.learn("-----BEGIN \n" + broken + "and words\n" + private_pem(subject) + "-----BEGIN CERTIFICATE-----\n" +
                 broken + top + "-----BEGIN CERT");
    Certificate now = other(made(subject, authority, EVP_sha256()));
    Certificate issuer = certificate_of(other(top));
    EXPECT_EQ(X509_verify(now.get(), X509_get0_pubkey(issuer.get())), 1);
    EXPECT_EQ(X509_check_private_key(now.get(), private_key_of(other(private_pem(subject))).get()), 1);
}

TEST_F(MadeUpKeys, ReplaceEachKindOfText)
{
    Key         key = curve_key("P-256");
    Certificate old = made(key, key, EVP_sha256(), [](X509 *certificate) {
        X509_NAME *name = X509_get_subject_name(certificate);
        add_name(name, "O", "tallowfinch", V_ASN1_UTF8STRING);
        add_name(name, "O", "havnbyfinch", V_ASN1_PRINTABLESTRING);
        add_name(name, "O", "orchardfinch", V_ASN1_T61STRING);
        add_name(name, "O", std::string("\0h\0a\0v\0n", 8), V_ASN1_BMPSTRING);
        add_name(name, "emailAddress", "harbourfinch", V_ASN1_IA5STRING);
        add_name(name, "OU", "7777777777", V_ASN1_NUMERICSTRING);
        add_unknown_extension(certificate, encoded(V_ASN1_VISIBLESTRING, "joineryfinch"));
    });
    Certificate now = other(old);
    auto        entry = [](const Certificate &certificate, int at) {
        ASN1_STRING *text = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(X509_get_subject_name(certificate.get()), at));
        return std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(text)),
                                  static_cast<size_t>(ASN1_STRING_length(text)));
    };
    for (int at : {0, 1, 2, 4, 5})
        EXPECT_EQ(entry(now, at), word(entry(old, at))) << at;
    EXPECT_EQ(entry(now, 3), permutation.of(entry(old, 3)));
    EXPECT_EQ(extension_bytes(now, 0), encoded(V_ASN1_VISIBLESTRING, word("joineryfinch")));
    for (int at = 0; at < 6; at++) {
        EXPECT_NE(entry(now, at), entry(old, at));
        EXPECT_EQ(entry(now, at).size(), entry(old, at).size());
    }
}

TEST_F(MadeUpKeys, ReplaceAlternativeNames)
{
    Key         key = curve_key("P-256");
    Certificate now = other(made(key, key, EVP_sha256(), [](X509 *certificate) {
        add_extension(certificate, NID_subject_alt_name,
                      "DNS:tallowfinch.example,DNS:zqvw,IP:198.18.7.9,IP:2001:db8::77,email:ida@havnbyfinch.example");
    }));
    std::string names = extension_bytes(now, 0);
    EXPECT_EQ(names.find("finch"), std::string::npos);
    EXPECT_NE(names.find(word("tallowfinch.example")), std::string::npos);
    EXPECT_NE(names.find(word("zqvw")), std::string::npos);
    EXPECT_NE(names.find(word("ida@havnbyfinch.example")), std::string::npos);
    uint32_t address = command::other_address(0xc6120709, 32, permutation);
    EXPECT_NE(address, 0xc6120709U);
    std::string bytes = {static_cast<char>(address >> 24), static_cast<char>(address >> 16),
                         static_cast<char>(address >> 8), static_cast<char>(address)};
    EXPECT_NE(names.find(encoded(0x87, bytes)), std::string::npos) << "not the address that it is in other places";
    EXPECT_EQ(names.find("\x20\x01\x0d\xb8"), std::string::npos);
}

TEST_F(MadeUpKeys, KeepWhatACertificateIsFor)
{
    Key         key = curve_key("P-256");
    Certificate old = made(key, key, EVP_sha256(), [](X509 *certificate) {
        add_extension(certificate, NID_basic_constraints, "critical,CA:TRUE,pathlen:1");
        add_extension(certificate, NID_key_usage, "keyCertSign,cRLSign");
        add_unknown_extension(certificate, encoded(V_ASN1_OCTET_STRING, "an identifier of 20"));
        add_unknown_extension(certificate, "\x30\x20 cut off");
        add_unknown_extension(certificate, std::string("\0\0\0\0", 4));
        add_unknown_extension(certificate, "7");
        add_unknown_extension(certificate, encoded(V_ASN1_INTEGER, "7") + "\x30\x20 cut off");
    });
    Certificate now = other(old);
    EXPECT_EQ(extension_bytes(now, 0), extension_bytes(old, 0));
    EXPECT_EQ(extension_bytes(now, 1), extension_bytes(old, 1));
    for (int at : {2, 3, 4, 5, 6}) {
        EXPECT_NE(extension_bytes(now, at), extension_bytes(old, at)) << at;
        EXPECT_EQ(extension_bytes(now, at).size(), extension_bytes(old, at).size());
    }
    EXPECT_EQ(extension_bytes(now, 2).substr(0, 2), extension_bytes(old, 2).substr(0, 2)) << "it is encoded as before";
    EXPECT_EQ(extension_bytes(now, 3), permutation.bytes(extension_bytes(old, 3), 10));
    EXPECT_EQ(extension_bytes(now, 4), permutation.bytes(extension_bytes(old, 4), 4));
    EXPECT_EQ(extension_bytes(now, 6), permutation.bytes(extension_bytes(old, 6), 13)) << "it is taken apart";
}

TEST_F(MadeUpKeys, KeepASerialNumbersSignAndLength)
{
    Key                   key = curve_key("P-256");
    std::vector<uint64_t> numbers = {0x7fffffff, 0x017f, 0x020105};
    for (uint64_t further = 0; further < 8; further++) /* by chance half of them would be right */
        numbers.insert(numbers.end(), {0x00800001 + further, 0x01000001 + further});
    for (uint64_t number : numbers) {
        Certificate old = made(key, key, EVP_sha256(), [&](X509 *certificate) {
            ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), number);
        });
        Certificate now = other(old);
        uint64_t    fresh = 0;
        EXPECT_EQ(ASN1_INTEGER_get_uint64(&fresh, X509_get0_serialNumber(now.get())), 1);
        EXPECT_NE(fresh, number);
        EXPECT_EQ(i2d_ASN1_INTEGER(X509_get_serialNumber(now.get()), nullptr),
                  i2d_ASN1_INTEGER(X509_get_serialNumber(old.get()), nullptr));
    }
    Certificate small = made(key, key, EVP_sha256(), [&](X509 *certificate) {
        ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), 7);
    });
    EXPECT_EQ(ASN1_INTEGER_get(X509_get0_serialNumber(other(small).get())), 7);
}

/* However deep it lies: by its words as far as these are looked for, and as a whole behind that. */
TEST_F(MadeUpKeys, LeaveNothingInTheDepths)
{
    Key         key = curve_key("P-256");
    std::string nested = encoded(V_ASN1_UTF8STRING, "tallowfinch");
    int         looked_into = 0;
    for (int depth = 1; depth < 40; depth++) {
        nested = encoded(V_ASN1_SEQUENCE | V_ASN1_CONSTRUCTED, nested);
        std::string now = extension_bytes(
            other(made(key, key, EVP_sha256(), [&](X509 *it) { add_unknown_extension(it, nested); })), 0);
        EXPECT_EQ(now.find("tallowfinch"), std::string::npos) << depth;
        EXPECT_EQ(now.size(), nested.size());
        looked_into += now.find(word("tallowfinch")) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(looked_into, 26);
}

TEST_F(MadeUpKeys, CloseKeysWithEachScheme)
{
    Key               key = curve_key("P-256");
    const std::string passphrase = "ida-Opens-4";
    struct Scheme {
        int               pbe;
        const EVP_CIPHER *cipher;
    };
    const Scheme schemes[] = {
        {-1, EVP_aes_256_cbc()}, {-1, EVP_des_ede3_cbc()}, {NID_pbe_WithSHA1And3_Key_TripleDES_CBC, nullptr}};
    blocks.learn_passphrase("");
    blocks.learn_passphrase("another one");
    blocks.learn_passphrase(passphrase);
    Key fresh = private_key_of(other(private_pem(key)));
    for (const Scheme &scheme : schemes) {
        std::string pem = pem_by([&](BIO *out) {
            return scheme.cipher
                       ? PEM_write_bio_PKCS8PrivateKey(out, key.get(), scheme.cipher, passphrase.data(),
                                                       static_cast<int>(passphrase.size()), nullptr, nullptr)
                       : PEM_write_bio_PKCS8PrivateKey_nid(out, key.get(), scheme.pbe, passphrase.data(),
                                                           static_cast<int>(passphrase.size()), nullptr, nullptr);
        });
        std::string now = other(pem);
        EXPECT_EQ(line_ends(now), line_ends(pem));
        EXPECT_EQ(private_key_of(now, passphrase), nullptr);
        Key opened = private_key_of(now, permutation.of(passphrase));
        ASSERT_TRUE(opened);
        EXPECT_EQ(EVP_PKEY_eq(opened.get(), fresh.get()), 1);
    }
    EXPECT_EQ(texts.counts.keys, 4U);
}

TEST_F(MadeUpKeys, CloseKeysOfTheOldFormAsTheyWere)
{
    Key         key = curve_key("P-256");
    std::string passphrase = "ida-Opens-4";
    std::string pem = pem_by([&](BIO *out) {
        return PEM_write_bio_PrivateKey_traditional(out, key.get(), EVP_aes_128_cbc(), nullptr, 0, nullptr,
                                                    passphrase.data());
    });
    std::string with_returns;
    for (char c : pem)
        with_returns += c == '\n' ? "\r\n" : std::string(1, c);
    blocks.learn(pem); /* as nobody can */
    blocks.learn_passphrase(passphrase);
    Key fresh = private_key_of(other(private_pem(key)));
    for (const std::string &old : {pem, with_returns}) {
        std::string now = other(old);
        EXPECT_EQ(line_ends(now.substr(0, old.find("END"))), line_ends(old.substr(0, old.find("END"))));
        Key opened = private_key_of(now, permutation.of(passphrase));
        ASSERT_TRUE(opened) << now;
        EXPECT_EQ(EVP_PKEY_eq(opened.get(), fresh.get()), 1);
    }
}

/* Its encryption is unknown, or it has none: shape and headers stay. */
TEST_F(MadeUpKeys, AreReplacedWhereNobodyKnowsTheirEncryption)
{
    std::string body = "\nVGhpcyBpcyBubyBrZXkgYXQgYWxsLCBvbmx5IHdvcmRz\n-----END EC PRIVATE KEY-----";
    for (const char *how :
         {"DEK-Info: AES-999-CBC,00112233445566778899AABBCCDDEEFF\n", "DEK-Info: AES-256-CBC\n", "X: y,z\n"}) {
        std::string head = std::string("-----BEGIN EC PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n") + how;
        blocks.learn_passphrase("ida-Opens-4");
        std::string now = blocks.of(head + body);
        EXPECT_EQ(now.size(), head.size() + body.size()) << now;
        size_t kept = std::min(head.find(",0"), head.size());
        EXPECT_EQ(now.substr(0, kept), head.substr(0, kept));
        EXPECT_EQ(now.find("VGhpcyBpcyB"), std::string::npos);
        EXPECT_TRUE(now.ends_with("\n-----END EC PRIVATE KEY-----"));
    }
}

TEST_F(MadeUpKeys, BecomeLettersWhereTheyCannotBeRead)
{
    uint64_t count = 0;
    for (const char *label : {"CERTIFICATE", "CERTIFICATE REQUEST", "X509 CRL", "PRIVATE KEY", "ENCRYPTED PRIVATE KEY",
                              "PUBLIC KEY", "DH PARAMETERS"})
        for (const char *body :
             {"\nTm90aGluZyBvZiBhIGNlcnRpZmljYXRl\n", "\n\n", "Tm90aGluZy", "\n!!\n", "\nTm90\n=\n"}) {
            std::string begin = std::string("-----BEGIN ") + label + "-----",
                        end = std::string("-----END ") + label + "-----";
            std::string now = blocks.of(begin + body + end);
            EXPECT_EQ(now.size(), (begin + body + end).size());
            EXPECT_EQ(now.find("Tm90"), std::string::npos) << now;
            EXPECT_EQ(line_ends(now), line_ends(begin + body + end));
            EXPECT_TRUE(now.starts_with(begin) && now.ends_with(end)) << now;
            EXPECT_EQ(texts.counts.blocks, ++count) << now;
        }
    EXPECT_EQ(texts.counts.keys + texts.counts.certificates, 0U);
}

/* A label is no more than what stands between dashes, so that none of the rest is taken for one. */
TEST_F(MadeUpKeys, KeepNothingButTheirLabel)
{
    EXPECT_EQ(blocks.of("-----BEGIN KEY-----Tm90-----END KEY-----"),
              "-----BEGIN KEY-----" + permutation.of("Tm90") + "-----END KEY-----");
    EXPECT_EQ(blocks.of("-----BEGIN KEY----- Tm90\nTm91-----END KEY-----"),
              "-----BEGIN KEY-----" + permutation.of(" Tm90\nTm91") + "-----END KEY-----");
    EXPECT_EQ(blocks.of("-----BEGIN Tm90-----END KEY-----"),
              "-----BEGIN " + permutation.of("Tm90") + "-----END KEY-----");
    EXPECT_EQ(blocks.of("-----BEGIN \nTm90-----END KEY-----"),
              "-----BEGIN " + permutation.of("\nTm90") + "-----END KEY-----");
    EXPECT_EQ(blocks.of("-----BEGIN KEY-------END KEY-----"), "-----BEGIN KEY-------END KEY-----");
}
