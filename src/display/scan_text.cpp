// scan's text: one table, a row for each certificate and key found (and for
// each file skipped or failed), its columns lined up by display width so
// that Chinese takes its two columns; then the summary line.
#include <algorithm>
#include <string>
#include <vector>

#include "display/algorithm_names.h"
#include "display/command_text.h"
#include "display/names.h"
#include "text/datetime.h"
#include "text/hex.h"
#include "text/quote.h"
#include "text/width.h"

namespace {

// The columns of the table.
enum Column : size_t { kFile, kKind, kPassword, kItem, kContent, kDate, kDays, kMark, kRelation, kColumns };

// The order must follow Column, because headings, cells and widths are all indexed by it. kColumns
// stands last in the enumeration and so equals the number of columns.
constexpr std::string_view kHeadings[kColumns] = {"文件", "类型", "密码", "项", "内容", "到期日", "剩余天数", "标记", "关系"};

// A subject longer than this many columns is cut, with "…".
constexpr size_t kContentColumns = 48;

// One line of the table. Cells that add leaves unset stay empty and print as blanks.
struct Row {
  std::string cells[kColumns];
  // The content is the rest of the row (an error, a reason): it does not
  // widen its column, and nothing follows it.
  bool contentToEnd = false;
};

// Paths, link targets and error texts pass through this, so a control character in them cannot
// break a row.
std::string shown(std::string_view text) { return escapeControlsAndBidi(text); }

// One column is kept for the ellipsis: with a limit of 48, a text of 50 columns keeps at most 47
// of its own. columns must be at least 1, or the subtraction wraps around.
std::string cut(const std::string& text, size_t columns) {
  if (displayWidth(text) <= columns) return text;
  return std::string(leadingColumns(text, columns - 1)) + "…";
}

// The short names of the kinds in the table; another kind by its report name.
std::string kindName(MaterialKind kind) {
  switch (kind) {
    case MaterialKind::sm2Container: return "SM2 容器";
    case MaterialKind::privateKeyInfo: return "PKCS#8";
    case MaterialKind::encryptedPrivateKeyInfo: return "PKCS#8 (加密)";
    case MaterialKind::ecPrivateKey: return "SEC 1";
    case MaterialKind::pkcs12: return "PKCS#12";
    case MaterialKind::certificate: return "证书";
    case MaterialKind::certificateBundle: return "证书包";
    case MaterialKind::subjectPublicKeyInfo: return "公钥";
    case MaterialKind::envelopedKey: return "数字信封";
    default: return std::string(materialKindName(kind));
  }
}

std::string passwordName(const ScanEntry& e) {
  switch (e.password) {
    case ScanPassword::none: return "";
    case ScanPassword::defaultPassword: return "默认密码";
    case ScanPassword::absent: return "无密码";
    case ScanPassword::empty: return "空密码";
    // Printed without the +1 that item numbers get, so passwordIndex must already count from one.
    case ScanPassword::given: return "-p 第 " + std::to_string(e.passwordIndex) + " 个";
  }
  return "";
}

std::string skipReason(const ScanEntry& e) {
  // The target brings its own leading blank, so an unknown one leaves no gap in the sentence.
  const std::string target = e.linkTarget.empty() ? "" : " " + shown(e.linkTarget);
  switch (e.skip) {
    case WalkSkip::linkOutside: return "符号链接，指向扫描范围之外" + target + "，未跟随";
    case WalkSkip::linkInside: return "符号链接，指向扫描范围之内" + target + "，未跟随";
    case WalkSkip::linkLoop: return "符号链接成环" + target + "，未跟随";
    case WalkSkip::linkBroken: return "符号链接的目标不存在" + target;
    case WalkSkip::link: return "符号链接或连接点，未跟随";
    case WalkSkip::device: return "设备文件，不读取";
    case WalkSkip::fifo: return "FIFO (命名管道)，不读取";
    case WalkSkip::socket: return "套接字，不读取";
    case WalkSkip::tooLarge: return "超过 64 MiB (" + std::to_string(e.size) + " 字节)，不读取";
    case WalkSkip::folderLoop: return "文件夹在其自身之下再次出现 (成环)，不进入";
    case WalkSkip::other: break;
  }
  return "不是普通文件，不读取";
}

std::string errorText(const Error& error) {
  // The message stands alone when there is no summary; otherwise it follows in brackets as the
  // detail.
  if (error.summary.empty()) return "错误: " + error.message;
  return "错误: " + error.summary + " [" + error.message + "]";
}

// Whole days, as the other reports count them: 0 for a certificate that
// expired an hour ago.
int64_t wholeDays(int64_t seconds) { return seconds / 86400; }

std::string dateOf(const DateTime& t) {
  // The round trip through Unix seconds restates the time in UTC, so the date shown is the UTC
  // date. Month and day get two digits: 7 becomes 07.
  const DateTime utc = utcDateTime(toUnixSeconds(t));
  const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(utc.year) + "-" + two(utc.month) + "-" + two(utc.day);
}

// An ec key must have its curve set, since it is dereferenced. The first 8 bytes of the
// fingerprint give 16 hex digits, a short tag for comparing rows by eye.
std::string keyText(const ScanKey& key) {
  switch (key.type) {
    case ScanKeyType::ec:
      return std::string(curveName(*key.curve)) + " " + hexEncode(Bytes(key.fingerprint.data(), 8), false) + "…";
    case ScanKeyType::rsa: return "RSA";
    case ScanKeyType::dsa: return "DSA";
    case ScanKeyType::ed25519: return "Ed25519";
    case ScanKeyType::other: break;
  }
  return "未知类型的公钥";
}

// Collects rows in the order of the entries and prints them once all widths are known. It keeps a
// reference to the facts, which must outlive it. The index given to add must be the entry's
// position in facts.entries, because references to other items are compared with it.
class Table {
 public:
  explicit Table(const ScanFacts& facts) : facts_(facts) {}

  void add(const ScanEntry& e, size_t index);
  void print(std::string& out) const;
  bool empty() const { return rows_.empty(); }

 private:
  // A certificate or key elsewhere in the scan, as a row names it.
  std::string refText(const ScanItemRef& ref, size_t from, bool certificate) const {
    const ScanEntry& e = facts_.entries[ref.entry];
    // ref.item counts within one of two lists, and the flag says which. The number is shown only
    // when that list has several items: item 1 of two reads as #2.
    const size_t items = certificate ? e.certificates.size() : e.keys.size();
    std::string text = ref.entry == from ? "本文件" : shown(e.path);
    if (items > 1) text += " #" + std::to_string(ref.item + 1);
    return text;
  }
  std::string matchesText(const ScanMatches& m, size_t from, bool certificates, std::string_view label,
                          std::string_view none) const {
    // m.first is read only when the count is above zero, and must then hold an element. It names
    // the first match and gives the total, so three matches end in 等 3 个.
    if (m.count == 0) return std::string(none);
    std::string text = std::string(label) + " " + refText(m.first.front(), from, certificates);
    if (m.count > 1) text += " 等 " + std::to_string(m.count) + " 个";
    return text;
  }
  std::string issuerText(const ScanCertificate& c, size_t from) const;

  // Only the first row of an entry carries its path, kind and password; blanks below it mark the
  // rows as one group. The returned reference is good until the next call, since emplace_back may
  // move the rows.
  Row& row(const ScanEntry& e, bool first) {
    rows_.emplace_back();
    Row& r = rows_.back();
    if (first) {
      r.cells[kFile] = shown(e.path);
      if (e.kind) r.cells[kKind] = kindName(*e.kind);
      r.cells[kPassword] = passwordName(e);
    }
    return r;
  }

  const ScanFacts& facts_;
  std::vector<Row> rows_;
};

std::string Table::issuerText(const ScanCertificate& c, size_t from) const {
  if (!c.issuerCertificate) return "颁发者不在扫描范围内";
  // Self-signed means that the reference leads back to this very object, compared by address. So c
  // must be the element inside the facts, not a copy. Another certificate of the same file reads
  // as 颁发者 本文件 with its number.
  const bool self = c.issuerCertificate->entry == from &&
                    &facts_.entries[from].certificates[c.issuerCertificate->item] == &c;
  std::string text = self ? "自签名" : "颁发者 " + refText(*c.issuerCertificate, from, true);
  // A plain valid signature adds nothing; the other results append a note, some shorter after 自签名.
  switch (c.signature) {
    case ScanSignature::valid: break;
    case ScanSignature::validGivenId: text += self ? " (--sm2-id 的标识)" : " (签名以 --sm2-id 的标识验证通过)"; break;
    case ScanSignature::validEmptyId: text += self ? " (SM2 空标识)" : " (签名以 SM2 空标识验证通过)"; break;
    case ScanSignature::invalid: text += self ? "，签名无效" : " (签名无效)"; break;
    case ScanSignature::unsupported: text += " (签名算法不支持核对)"; break;
    case ScanSignature::notChecked: text += " (证书过大，未核对签名)"; break;
  }
  return text;
}

// An opened entry yields a row for each certificate, then for each private key, then one for a
// public key and one for all its other keys together. The remaining states give a single row or
// none.
void Table::add(const ScanEntry& e, size_t index) {
  switch (e.status) {
    case ScanStatus::unrecognised:
      // Without --all such a file leaves no row, but printSummary still counts it and says how to
      // list it.
      if (!facts_.all) return;
      row(e, true).cells[kContent] = "无法识别 (" + std::to_string(e.size) + " 字节)";
      rows_.back().cells[kKind] = "未识别";
      return;
    case ScanStatus::skipped: {
      Row& r = row(e, true);
      // Replaces the kind that row may have filled in.
      r.cells[kKind] = "跳过";
      r.cells[kContent] = skipReason(e);
      r.contentToEnd = true;
      return;
    }
    case ScanStatus::failed:
    case ScanStatus::overBudget: {
      Row& r = row(e, true);
      // A file whose kind was known before it failed keeps that kind. The error itself must be set
      // for both states, as it is dereferenced below.
      if (!e.kind) r.cells[kKind] = "出错";
      r.cells[kContent] = shown(errorText(*e.error));
      r.contentToEnd = true;
      return;
    }
    case ScanStatus::opened: break;
  }
  // Stays true until a row is written, so the path appears once whichever list comes first. If it
  // is still true at the end, the entry held nothing to list and gets the closing note.
  bool first = true;
  for (size_t i = 0; i < e.certificates.size(); ++i) {
    const ScanCertificate& c = e.certificates[i];
    Row& r = row(e, first);
    first = false;
    r.cells[kItem] = e.certificates.size() > 1 ? "证书 #" + std::to_string(i + 1) : "证书";
    if (c.isCA) r.cells[kItem] += " (CA)";
    r.cells[kContent] = cut(displayString(c.subject), kContentColumns);
    r.cells[kDate] = dateOf(c.notAfter);
    r.cells[kDays] = std::to_string(wholeDays(c.secondsLeft));
    // One mark at most, the first that holds: an expired certificate is never also shown as
    // expiring.
    r.cells[kMark] = c.expired ? "已过期" : c.expiring ? "即将到期" : c.notYetValid ? "尚未生效" : "";
    r.cells[kRelation] = issuerText(c, index) + "；" + matchesText(c.keys, index, false, "私钥", "无私钥");
  }
  for (size_t i = 0; i < e.keys.size(); ++i) {
    Row& r = row(e, first);
    first = false;
    r.cells[kItem] = e.keys.size() > 1 ? "私钥 #" + std::to_string(i + 1) : "私钥";
    r.cells[kContent] = keyText(e.keys[i].key);
    r.cells[kRelation] = matchesText(e.keys[i].certificates, index, true, "证书", "无证书");
  }
  if (e.publicKey) {
    Row& r = row(e, first);
    first = false;
    r.cells[kItem] = "公钥";
    r.cells[kContent] = keyText(e.publicKey->key);
    r.cells[kRelation] = matchesText(e.publicKey->certificates, index, true, "证书", "无证书");
  }
  if (e.otherKeys > 0) {
    Row& r = row(e, first);
    first = false;
    r.cells[kItem] = "其他私钥";
    r.cells[kContent] = std::to_string(e.otherKeys) + " 个 (不是椭圆曲线密钥，不配对)";
  }
  if (first) row(e, true).cells[kContent] = "(其中没有证书或密钥)";
}

void Table::print(std::string& out) const {
  // Headings give the least width and cells can only widen it. A row whose content runs to the end
  // counts just for the columns before the content, so a long error does not push the dates aside.
  size_t widths[kColumns] = {};
  for (size_t c = 0; c < kColumns; ++c) widths[c] = displayWidth(kHeadings[c]);
  for (const Row& r : rows_) {
    for (size_t c = 0; c < kColumns; ++c) {
      if (r.contentToEnd && c >= kContent) break;
      widths[c] = std::max(widths[c], displayWidth(r.cells[c]));
    }
  }
  // The cell argument is a function from column to text, so the headings and the rows share one
  // layout.
  const auto line = [&](const auto& cell, bool toEnd) {
    std::string text;
    for (size_t c = 0; c < kColumns; ++c) {
      const std::string_view value = cell(c);
      text += value;
      if (toEnd && c == kContent) break;
      // Padding goes by display width, not bytes: 证书 takes 6 bytes but 4 columns, so in a column
      // of width 8 it gets 8 - 4 + 2 = 6 blanks. The subtraction cannot wrap, because the widths
      // were taken over these same cells and the headings.
      if (c + 1 < kColumns) text.append(widths[c] - displayWidth(value) + 2, ' ');
    }
    while (text.ends_with(' ')) text.pop_back();
    out += text;
    out += '\n';
  };
  line([](size_t c) { return kHeadings[c]; }, false);
  for (const Row& r : rows_) line([&](size_t c) { return std::string_view(r.cells[c]); }, r.contentToEnd);
}


// Writes a single line. The main counts appear even at zero, the rarer ones only above it.
// Brackets opened in one piece are closed in a later one, so an optional part has to stay on its
// own side of them.
void printSummary(std::string& out, const ScanFacts& facts) {
  const ScanTotals& t = facts.totals;
  const auto n = [](size_t v) { return std::to_string(v); };
  std::string line = "汇总: 共 " + n(t.entries) + " 个文件 (打开 " + n(t.opened) + "，无法识别 " + n(t.unrecognised);
  if (!facts.all && t.unrecognised > 0) line += " 个未列出，用 --all 列出";
  line += "，跳过 " + n(t.skipped) + "，出错 " + n(t.failed);
  if (t.overBudget > 0) line += "，密钥派生预算不足未打开 " + n(t.overBudget);
  line += ")；证书 " + n(t.certificates) + " 张 (已过期 " + n(t.expired) + "，" + std::to_string(facts.expiringDays) +
          " 天内到期 " + n(t.expiring) + "，无私钥 " + n(t.certificatesWithoutKey) + "，颁发者不在扫描范围内 " +
          n(t.issuersNotInScan);
  if (t.signaturesInvalid > 0) line += "，签名无效 " + n(t.signaturesInvalid);
  line += ")；私钥 " + n(t.privateKeys) + " 个 (无证书 " + n(t.keysWithoutCertificate) + ")";
  if (t.otherKeys > 0) line += "，其他私钥 " + n(t.otherKeys) + " 个";
  line += "，公钥 " + n(t.publicKeys) + " 个";
  if (facts.foldersNotEntered > 0) line += "；未进入的子文件夹 " + n(facts.foldersNotEntered) + " 个 (用 --recursive)";
  if (facts.pathsNotWalked > 0) line += "；给出的路径中 " + n(facts.pathsNotWalked) + " 个无法读取";
  // Also shown when nothing was granted but files stayed over budget, so that the budget appears
  // beside them.
  if (facts.derivationGranted > 0 || t.overBudget > 0) {
    line += "；密钥派生 " + derivationTimeText(facts.derivationGranted) + " (预算 " +
            derivationTimeText(facts.derivationBudget) + ")";
  }
  out += line + "\n";
}

}  // namespace

void printScanText(std::string& out, const Findings& f, OutputForm) {
  // A refused or failed run has no table and no summary, just the error line.
  if (f.error || !f.scan) {
    printErrorLine(out, f);
    return;
  }
  const ScanFacts& facts = *f.scan;
  Table table(facts);
  for (size_t i = 0; i < facts.entries.size(); ++i) table.add(facts.entries[i], i);
  // The table can be empty although files were read, as when none was recognised and --all is off;
  // the summary still follows.
  if (!table.empty()) table.print(out);
  // An SM2 signature verifies only with the identifier it was made with:
  // the default and the empty one are tried, another only when given.
  if (facts.totals.signaturesInvalid > 0 && !facts.sm2Id) {
    out += "注意: SM2 签名按默认标识和空标识核对；颁发者用其他标识签名时，请用 --sm2-id 给出\n";
  }
  printSummary(out, facts);
}

// The text has no line feed, so ending or redrawing the line is left to the caller.
std::string scanProgressLine(size_t done, size_t found, uint64_t perSecond) {
  return "正在扫描: 已读 " + std::to_string(done) + " / " + std::to_string(found) + " 个文件，每秒 " +
         std::to_string(perSecond) + " 个";
}

// The work is read as nanoseconds and cut, not rounded, to tenths in integer arithmetic.
// 1,250,000,000 gives 12 tenths and prints 1.2 秒; 999,999,999 is still below a second and prints
// 999.9 毫秒.
std::string derivationTimeText(uint64_t work) {
  const bool seconds = work >= 1'000'000'000;
  const uint64_t tenths = work / (seconds ? 100'000'000 : 100'000);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + (seconds ? " 秒" : " 毫秒");
}
