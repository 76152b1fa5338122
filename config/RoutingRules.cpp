/*
 * Reads, writes and applies the routing rules kept in the [FilePath] and [Count] sections of an
 * INI file under the base directory. Each read takes one snapshot of the file, takes the count
 * from [Count] CNT, checks it against kMaxRoutingRules, and then reads the keys F n, A n and P n
 * for n from 1 to that count. A write checks the count first, then replaces both sections in a
 * single Edit. ChooseRule applies the rules in list order, and the first one that fits wins.
 */
#include "config/RoutingRules.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <climits>

namespace mv {
namespace {
IniFile RulesIni(const std::string &baseDir) {
  return IniFile(FilePathIniPath(baseDir));
}

// Gives, for example, 'P' and 12 as "P12".
std::string RuleKey(char letter, int n) {
  return letter + std::to_string(n);
}
} // namespace

namespace {
// The count as the file gives it (nullopt without [Count]), within the limit.
std::optional<int> RuleCount(const IniText &ini) {
  if (!ini.SectionExists("Count"))
    return std::nullopt;
  const int count = ini.ReadStrictInteger("Count", "CNT", "");
  RefuseRuleCount(count);
  return count;
}
} // namespace

void RefuseRuleCount(int count) {
  if (count > kMaxRoutingRules)
    throw EConvertError("The rule count " + std::to_string(count) + " is above the limit of " +
                        std::to_string(kMaxRoutingRules) + " rules");
}

std::optional<int> ReadRuleCount(const std::string &baseDir) {
  return RuleCount(*RulesIni(baseDir).Snapshot());
}

std::vector<RoutingRule> ReadRoutingRules(const std::string &baseDir) {
  std::vector<RoutingRule> rules;
  // One state of the file for the whole list: a save in between cannot mix
  // two lists.
  const std::shared_ptr<const IniText> ini = RulesIni(baseDir).Snapshot();
  const std::optional<int> count = RuleCount(*ini);
  if (!count)
    return rules;
  // Keys missing for a given n read as empty strings, so CNT always decides how many rules there
  // are. Each rule also keeps its 1-based number n.
  for (int n = 1; n <= *count; ++n)
    rules.push_back({ini->ReadString("FilePath", RuleKey('F', n), ""),
                     ini->ReadString("FilePath", RuleKey('A', n), ""),
                     ini->ReadString("FilePath", RuleKey('P', n), ""), n});
  return rules;
}

void WriteRoutingRules(const std::string &baseDir, const std::vector<RoutingRule> &rules) {
  // The clamp to INT_MAX comes before the int cast, so a huge vector cannot wrap to a small or
  // negative count and pass the limit check.
  RefuseRuleCount(static_cast<int>(std::min<std::size_t>(rules.size(), INT_MAX)));
  RulesIni(baseDir).Edit([&rules](IniText &ini) {
    ini.EraseSection("FilePath");
    ini.EraseSection("Count");
    int n = 0;
    for (const RoutingRule &rule : rules) {
      ++n;
      ini.WriteString("FilePath", RuleKey('F', n), rule.FileMask);
      ini.WriteString("FilePath", RuleKey('A', n), rule.AddressMask);
      ini.WriteString("FilePath", RuleKey('P', n), rule.Directory);
    }
    // CNT is written even when it is 0, so a later read returns an empty list rather than nullopt.
    ini.WriteInteger("Count", "CNT", n);
  });
}

bool SenderMatches(const std::string &addressMask, const std::string &sender) {
  return addressMask.empty() || MatchMask(sender, addressMask);
}

std::optional<RoutingRule> ChooseRule(const std::vector<RoutingRule> &rules, const std::string &fileName,
                                      const std::string &sender) {
  // An empty FileMask is tried as "*". A rule without a Directory is passed over even when both
  // masks match.
  for (const RoutingRule &rule : rules)
    if (!rule.Directory.empty() && SenderMatches(rule.AddressMask, sender) &&
        SearchMaskMatches(fileName, rule.FileMask.empty() ? "*" : rule.FileMask))
      return rule;
  return std::nullopt;
}
} // namespace mv
