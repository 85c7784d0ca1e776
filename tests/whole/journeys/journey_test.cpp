/* Whole appliances, taken to the image's release; tests/journeys/README.md has the form of a journey. */
#include "driver/migr.h"
#include "support/appliance_root.h"
#include "support/files.h"
#include "support/places.h"
#include "support/second_book.h"
#include "whole/journeys/journey.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using journeys::Journey;
using support::ApplianceRoot;
using support::Entry;
using support::Listing;

namespace {

bool is_plain_configuration(const std::string &path)
{
    return path.rfind("data/config/", 0) == 0 && path.ends_with(".conf");
}

void lay_out(const Journey &journey, const ApplianceRoot &root)
{
    fs::path sample = fs::path(support::source_path("/samples")) / journey.sample;
    ASSERT_TRUE(fs::is_directory(sample)) << sample;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(sample)) {
        std::string path = entry.path().lexically_relative(sample).string();
        if (path.find('/') == std::string::npos && !entry.is_directory())
            continue; /* the sample's own README, and the names of its empty folders */
        if (entry.is_symlink())
            root.link("/" + path, fs::read_symlink(entry.path()).string());
        else if (entry.is_directory())
            root.folder("/" + path);
        else if (is_plain_configuration(path))
            root.write_gzip("/" + path + ".gz",
                            journeys::with_release(support::file_text(entry.path()), journey.release));
        else
            root.write("/" + path, support::file_text(entry.path()));
    }
    std::ifstream empty_folders(sample / "empty-folders"); /* where it has any */
    for (std::string folder; std::getline(empty_folders, folder);)
        root.folder("/" + folder);
    fs::path image = support::build_path("/image");
    root.write("/data/etc/update_config", support::file_text(image / "update_config"));
    root.write("/data/etc/system.conf.predefine", support::file_text(image / "system.conf.predefine"));
    root.write("/data/etc/signature.db", support::file_text(image / "signature.db"));
    root.write("/etc/syntax_v510.txt", support::file_text(image / "syntax_v510.txt"));
}

bool is_image_file(const std::string &path)
{
    return path == "data/etc/update_config" || path == "data/etc/system.conf.predefine" ||
           path == "data/etc/signature.db" || path == "etc/syntax_v510.txt";
}

bool opens_with(const std::string &pem, const std::string &passphrase)
{
    std::unique_ptr<BIO, int (*)(BIO *)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char *>(passphrase.c_str()));
    EVP_PKEY_free(key);
    return key != nullptr;
}

/* All text of a folder, to look up what an appliance brought along. */
std::string all_text(const ApplianceRoot &root)
{
    std::string all;
    for (const auto &[path, entry] : root.listing())
        all += path.ends_with(".conf.gz") ? support::gunzip(entry.content) : entry.content;
    return all;
}

/* Puts a fixed text in place of each key that the upgrade encrypted, which the passphrase must open. A key that was
 * encrypted before stays. */
std::string with_keys_hidden(std::string text, const std::string &before, const std::string &passphrase)
{
    static const std::string begin = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
    static const std::string end = "-----END ENCRYPTED PRIVATE KEY-----";
    for (size_t at = 0; (at = text.find(begin, at)) != std::string::npos;) {
        size_t stop = text.find(end, at);
        if (stop == std::string::npos)
            break;
        std::string key = text.substr(at, stop + end.size() - at);
        if (before.find(key) != std::string::npos) {
            at = stop;
            continue;
        }
        EXPECT_TRUE(opens_with(key + "\n", passphrase)) << key;
        text.replace(at, key.size(), "(encrypted key)");
    }
    return text;
}

/* The folder in the form in which it is stored. */
Listing stored_form(const ApplianceRoot &root, const std::string &before, const std::string &passphrase)
{
    Listing form;
    for (const auto &[path, entry] : root.listing()) {
        if (is_image_file(path))
            continue;
        Entry       stored = entry;
        std::string name = path;
        if (path.rfind("data/config/", 0) == 0 && path.ends_with(".conf.gz")) {
            stored.content = support::gunzip(entry.content);
            name = path.substr(0, path.size() - 3);
        }
        stored.content = with_keys_hidden(stored.content, before, passphrase);
        form[name] = stored;
    }
    return form;
}

std::string listing_text(const Listing &form)
{
    std::ostringstream text;
    for (const auto &[path, entry] : form) {
        text << entry.type << ' ' << std::oct << entry.mode << std::dec << ' ' << path;
        if (entry.type == 'l')
            text << " -> " << entry.content;
        text << '\n';
    }
    return text.str();
}

void store(const Journey &journey, const Listing &form)
{
    fs::path folder = journey.folder / "expected";
    fs::remove_all(folder);
    for (const auto &[path, entry] : form) {
        if (entry.type != 'f')
            continue;
        fs::create_directories((folder / path).parent_path());
        std::ofstream(folder / path, std::ios::binary) << entry.content;
    }
    fs::create_directories(folder);
    std::ofstream(folder / "LISTING") << listing_text(form);
}

void compare(const Journey &journey, const Listing &form)
{
    fs::path folder = journey.folder / "expected";
    EXPECT_EQ(support::file_text(folder / "LISTING"), listing_text(form));
    for (const auto &[path, entry] : form) {
        if (entry.type == 'f') {
            EXPECT_EQ(support::file_text(folder / path), entry.content) << path;
        }
    }
}

std::string first_line_of(const std::string &text)
{
    std::istringstream lines(text);
    std::string        line;
    std::getline(lines, line);
    return line;
}

support::ChildResult upgrade(const ApplianceRoot &root)
{
    return support::run_in_root(root.path(), [] {
        support::keep_second_book();
        migr_main_do_all();
        return 0;
    });
}

class JourneyTest : public testing::Test {
  public:
    explicit JourneyTest(Journey journey) : journey_(std::move(journey)) {}

    void TestBody() override
    {
        ApplianceRoot root;
        lay_out(journey_, root);
        std::string passphrase;
        if (root.exists("/data/etc/key.secret"))
            passphrase = first_line_of(root.read("/data/etc/key.secret"));

        std::string          before = all_text(root);
        support::ChildResult child = upgrade(root);
        ASSERT_EQ(0, child.exit_code) << "signal " << child.signal << "\n" << child.err;
        Listing form = stored_form(root, before, passphrase);
        if (getenv("MIGR_STORE_EXPECTED"))
            store(journey_, form);
        compare(journey_, form);

        Listing              once = root.listing();
        support::ChildResult again = upgrade(root);
        EXPECT_EQ(0, again.exit_code) << again.err;
        EXPECT_EQ("", again.out);
        EXPECT_TRUE(once == root.listing()) << "a second upgrade changed something";
    }

  private:
    Journey journey_;
};

} // namespace

int main(int count, char **arguments)
{
    testing::InitGoogleTest(&count, arguments);
    for (const Journey &journey : journeys::all_journeys()) {
        testing::RegisterTest("journey", journey.folder.filename().c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [journey]() -> testing::Test * { return new JourneyTest(journey); });
    }
    return RUN_ALL_TESTS();
}
