/* The lists are made at the first question. Which of a code's texts are names and which are values nobody knows. */
#include "fuzz/vocabulary.h"

#include "chain/steps.h"
#include "driver/run_context.h"
#include "image/expected_names.h"
#include "walk/stages.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fuzzing {

namespace {

bool is_config_name(std::string_view text)
{
    return text.find(',') != std::string_view::npos && text.find_first_of(" %./\"") == std::string_view::npos &&
           text.front() != ',' && text.back() != ',';
}

/* The scope of a row, and what it acts on behind it. */
void add_scopes(const std::string &callback, std::vector<std::string> *configs)
{
    for (stage_table *const *stage = all_stages; *stage; stage++)
        for (const stage_row *row = (*stage)->rows; row < (*stage)->rows + (*stage)->row_count; row++) {
            if (callback != row->name)
                continue;
            for (const row_reach *reach = all_reaches; reach->func; reach++)
                for (const char *const *suffix = reach->suffixes; reach->func == row->func && *suffix; suffix++)
                    if (**suffix)
                        configs->push_back(*row->scope ? std::string(row->scope) + "," + *suffix : *suffix);
            if (*row->scope)
                configs->emplace_back(row->scope);
        }
}

Subject subject_of(const command::ExpectedNames &code)
{
    Subject subject = {
        code.in_chain ? Subject::Kind::migration : Subject::Kind::row, std::string(code.code), code.release, {}, {}};
    add_scopes(subject.code, &subject.configs);
    for (std::string_view name : code.names) {
        subject.words.emplace_back(name);
        if (is_config_name(name))
            subject.configs.emplace_back(name);
        else if (code.asks_for_config && !code.scope.empty())
            subject.configs.push_back(std::string(code.scope) + "," + std::string(name));
    }
    if (subject.configs.empty())
        subject.configs.emplace_back("system,global");
    if (subject.words.empty())
        subject.words.emplace_back("status");
    return subject;
}

/* What stands between "<" and ">", parted at commas. */
std::vector<std::string> tokens_of(const std::string &line)
{
    std::vector<std::string> tokens;
    for (size_t at = line.find('<'); at != std::string::npos; at = line.find('<', at + 1)) {
        std::istringstream parts(line.substr(at + 1, line.find('>', at) - at - 1));
        for (std::string part; std::getline(parts, part, ',');)
            if (!part.empty())
                tokens.push_back(part);
    }
    return tokens;
}

void add_rules(std::vector<Subject> *subjects)
{
    std::ifstream lines(MIGR_IMAGE_UPDATE_FILE);
    int32_t       release = 0;
    int           major, minor;
    for (std::string line; std::getline(lines, line);) {
        if (sscanf(line.c_str(), "[%d.%d]", &major, &minor) == 2)
            release = MIGR_RELEASE(major, minor);
        if (line.empty() || line[0] != '<')
            continue;
        Subject subject = {Subject::Kind::rule, line, release, {}, tokens_of(line)};
        if (subject.words.empty())
            continue;
        std::replace(subject.words[0].begin(), subject.words[0].end(), ' ', ',');
        subject.configs.push_back(subject.words[0]);
        subjects->push_back(std::move(subject));
    }
}

} // namespace

const std::vector<Subject> &all_subjects()
{
    static const std::vector<Subject> subjects = [] {
        std::vector<Subject> all;
        for (const command::ExpectedNames &code : command::expected_names)
            all.push_back(subject_of(code));
        add_rules(&all);
        all.push_back({Subject::Kind::row,
                       "_ml_adjust_policy",
                       MIGR_RELEASE_IMAGE,
                       {"waf,machine-learning-policy"},
                       {"status", "url-list", "domain", "sample-collecting-mode"}});
        all.push_back({Subject::Kind::migration,
                       "reconcile",
                       MIGR_RELEASE_IMAGE,
                       {"waf,signature", "waf,base-signature-disable", "waf,staged_signature_list"},
                       {"main_class_list", "sub_class_disable_list", "signature_disable_list", "filter_list",
                        "alert_only_list", "fpm_disable_list", "scoring_override_disable_list", "score_grade_list",
                        "signature_id", "High Level Security", "Alert Only", "010000000", "110000000"}});
        return all;
    }();
    return subjects;
}

const std::vector<std::string> &all_texts()
{
    static const std::vector<std::string> texts(command::expected_texts.begin(), command::expected_texts.end());
    return texts;
}

const std::vector<std::string> &known_values()
{
    static const std::vector<std::string> values = {
        "enable",
        "disable",
        "1",
        "0",
        "-1",
        "2147483647",
        "2147483648",
        "-2147483649",
        "4294967296",
        "99999999999999999999",
        "007",
        "65535",
        "65536",
        "\"\"",
        "\"",
        "\"\\\"",
        "\"a b\"",
        "\"5\"",
        "\"two",
        "10.0.0.1",
        "10.0.0.1/24",
        "10.0.0.1/255.255.255.0",
        "10.0.0.1/33",
        "fe80::1/64",
        "::",
        "0.0.0.0/0",
        "port1",
        "port1 port2",
        "port1 port2 port3 port4 port5 port6 port7 port8 port9",
        "%s%n",
        "%%",
        "../../etc",
        "a/b",
        "root",
        "all",
        "none",
        "predefined",
        "offline-protection",
        "transparent",
        "reverse-proxy",
        "TCP/80",
        "HTTP",
        "80",
        "443",
        "a,b",
        "a;b",
        "ENC AAAAAAAAAAAAAAAAAAAAAA==",
        "ENC x",
        "ENC ",
        "YWJjZGVmZ2hpamtsbW5vcA==",
        "\"-----BEGIN RSA PRIVATE KEY-----\nMIIBOgIBAAJBAK\n-----END RSA PRIVATE KEY-----\n\"",
        "\"-----BEGIN ENCRYPTED PRIVATE KEY-----\n-----END ENCRYPTED PRIVATE KEY-----\n\"",
        "\"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n\""};
    return values;
}

const std::vector<size_t> &lengths()
{
    static const std::vector<size_t> all = {1,   2,   15,  16,  31,  32,  40,   63,   64,   71,  126,
                                            127, 128, 255, 256, 511, 512, 1023, 1024, 4094, 4096};
    return all;
}

const std::vector<int32_t> &releases()
{
    static const std::vector<int32_t> all = [] {
        std::vector<int32_t> found;
        for (const Subject &subject : all_subjects())
            found.push_back(subject.release);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }();
    return all;
}

} // namespace fuzzing
