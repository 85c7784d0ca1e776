/* What an operator is told to look at in a result that is otherwise good; and that --strict then commits nothing. */
#include "unit/cli/command_support.h"

#include "support/places.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <sys/stat.h>

using namespace support;

namespace {

constexpr char domain_name[] = "sys_domain.root.conf.gz";
constexpr char key_text[] = "-----BEGIN PRIVATE KEY-----\nno key at all\n-----END PRIVATE KEY-----\n";

class Warned : public testing::Test {
  protected:
    void domain(const std::string &release, const std::string &text) const
    {
        box.config(domain_name, release, text);
    }
    /* The domain's file gets that warning, and --strict heeds it. */
    void expect_warning(const std::string &warning) const
    {
        Listing before = box.without_snapshots();
        Outcome strict = migr({"upgrade", "--strict", box.root()});
        EXPECT_EQ(strict.status, 1) << strict.all();
        EXPECT_EQ(box.without_snapshots(), before);
        Outcome run = migr({"upgrade", box.root()});
        EXPECT_EQ(run.status, 0) << run.all();
        EXPECT_NE(run.out.find("warning: " + std::string(domain_name) + ": " + warning), std::string::npos)
            << run.all();
    }
    void expect_none() const
    {
        Outcome run = migr({"upgrade", box.root()});
        EXPECT_EQ(run.status, 0) << run.all();
        EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.all();
    }

    TinyAppliance box;
};

const std::string local_certificate = "config system certificate local\n  edit \"shop\"\n  next\nend\n";
const std::string place = "line 6: system certificate local / shop has no ";

} // namespace

TEST_F(Warned, OfMaterialThatIsMissing)
{
    domain("5.50", local_certificate);
    box.write("/data/etc/cert/local/root/shop.cer", "a certificate");
    expect_warning(place + "private-key: /data/etc/cert/local/root/shop.key is missing.");
}

TEST_F(Warned, OfMaterialThatIsEmpty)
{
    domain("5.50", local_certificate);
    box.write("/data/etc/cert/local/root/shop.key", key_text);
    box.write("/data/etc/cert/local/root/shop.cer", "");
    expect_warning(place + "certificate: /data/etc/cert/local/root/shop.cer is empty.");
}

TEST_F(Warned, OfMaterialThatIsTooLong)
{
    domain("5.50", local_certificate);
    box.write("/data/etc/cert/local/root/shop.key", key_text);
    box.write("/data/etc/cert/local/root/shop.cer", std::string(4094, 'x'));
    expect_warning(place + "certificate: /data/etc/cert/local/root/shop.cer is longer than the 4093 bytes");
}

TEST_F(Warned, OfARequestByItsOwnEnding)
{
    domain("5.50", "config system certificate local\n  edit \"shop\"\n    set type csr\n  next\nend\n");
    box.write("/data/etc/cert/local/root/shop.cer", "for another one");
    expect_warning(place + "certificate: /data/etc/cert/local/root/shop.csr is missing.");
}

TEST_F(Warned, OfMaterialOfANameWithASlash)
{
    domain("5.50", "config system certificate ca\n  edit \"a/b\"\n  next\nend\n");
    expect_warning("line 6: system certificate ca / a/b has no certificate: its name has a slash");
}

TEST_F(Warned, OfAKeyInClearWithoutAPassphrase)
{
    domain("6.00", "config system certificate local\nedit \"shop\"\nset private-key \"" + std::string(key_text) +
                       "\"\nnext\nend\n");
    expect_warning("line 5: system certificate local / shop / private-key is stored in clear: the appliance has no "
                   "passphrase");
}

TEST_F(Warned, NotOfAnEncryptedKey)
{
    domain("6.00", "config system certificate local\nedit \"shop\"\nset private-key \"-----BEGIN ENCRYPTED PRIVATE "
                   "KEY-----\"\nnext\nend\n");
    expect_none();
}

/* A configuration of libcrypto's that lies there would leave no provider with a cipher. */
TEST_F(Warned, NotOfAKeyThatIsEncryptedHere)
{
    constexpr char key[] = "-----BEGIN PRIVATE KEY-----\n"
                           "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgRq1FkoebcuhGTvUF\n"
                           "BGryQC6oLXEMJNuPX44DLf3gl2OhRANCAAQooeovAzVkCA/AZOgL5tktL4MZsXif\n"
                           "zQomyATsTvo59/geyjuB2cQYf1VdJu7ukI7CbrrcB2aJWPB+uBrCf1eo\n"
                           "-----END PRIVATE KEY-----\n";
    domain("5.50", local_certificate);
    box.write("/data/etc/key.secret", "a phrase\n");
    box.write("/data/etc/cert/local/root/shop.key", key);
    box.write("/data/etc/cert/local/root/shop.cer", "a certificate");
    box.write(std::string(X509_get_default_cert_area()) + "/openssl.cnf",
              "openssl_conf = all\n[all]\nproviders = those\n[those]\nnull = one\n[one]\nactivate = 1\n");
    expect_none();
    EXPECT_NE(box.read_gzip(std::string("/data/config/") + domain_name).find("BEGIN ENCRYPTED PRIVATE KEY"),
              std::string::npos);
}

/* 6.10 takes these entries out of every file. */
TEST_F(Warned, OfAReferenceToWhatIsGone)
{
    domain("6.00",
           "config wvs profile\n  edit \"monthly\"\n  next\n  edit \"7\"\n  next\nend\n"
           "config wvs policies\n  edit \"kept\"\n    set profile \"monthly\"\n    set number 7\n  next\nend\n");
    expect_warning("line 7: wvs policies / kept / profile refers to \"monthly\", which was an entry of wvs profile and "
                   "is no longer there.");
}

TEST_F(Warned, OfAPageThatIsNotTheImages)
{
    domain("5.50", "config system replacemsg\n  edit \"own\"\n    set buffer \"<b>ours</b>\"\n  next\nend\n");
    expect_warning("line 4 of the old file: the page \"own\" is not in the result.");
}

/* The global file of the box has passed 5.20, so nothing takes the place of what the domain had. */
TEST_F(Warned, OfCertificatesThatADomainDoesNotKeep)
{
    domain("5.10", "config system default_rptlang\nend\nconfig system certificate ca\n  edit \"ours\"\n  next\nend\n");
    expect_warning("line 6 of the old file: system certificate ca / ours was dropped");
}

TEST_F(Warned, OfAPlainCopyThatHasNoPlace)
{
    box.folder("/var/log/sys_domain.root.conf");
    expect_warning("the plain copy of the result, /var/log/sys_domain.root.conf, could not be written.");
}

TEST_F(Warned, OfNothingInASoundBox)
{
    expect_none();
}
