/*
 * Puts a Chinese summary on an Error that passes through by value; only the summary is written, so
 * the other fields reach the caller unchanged. The wrong-password and wrong-kind functions
 * overwrite a summary already there, while explained fills only an empty one, so it can run last
 * without losing a more specific explanation.
 */
#include "commands/error_texts.h"

#include <string>

#include "display/names.h"
#include "os/files.h"
#include "text/quote.h"

namespace {

std::string_view tryName(PasswordTry t) {
  switch (t) {
    case PasswordTry::given: return "给出的密码";
    case PasswordTry::defaultPassword: return "默认密码";
    case PasswordTry::absent: return "无密码";
    case PasswordTry::empty: return "空密码";
    case PasswordTry::typed: return "输入的密码";
  }
  return "";
}

// Control and bidirectional characters in a file name are escaped, so a path cannot break up or
// reorder the message around it.
std::string pathShown(const Error& e) { return escapeControlsAndBidi(e.path); }

}  // namespace

Error explainWrongPassword(Error error, const std::vector<PasswordTry>& tried, NotAsked why, std::string_view option) {
  const std::string opt(option);
  std::string words = "密码错误，或文件已损坏";
  if (!tried.empty()) {
    words += " (已试: ";
    for (size_t i = 0; i < tried.size(); ++i) {
      if (i > 0) words += "、";
      words += tryName(tried[i]);
    }
    words += ")";
  }
  // Only the last try counts: default password then typed gives the retyping advice, whatever
  // `why` says. The empty check must come first, as back() on an empty vector is undefined.
  const bool typed = !tried.empty() && tried.back() == PasswordTry::typed;
  if (typed) {
    words += "：请重新运行并输入正确的密码，或用 " + opt + " 指定";
  } else if (why == NotAsked::asked) {
    words += "：请检查 " + opt + " 给出的密码";
  } else if (why == NotAsked::endOfInput) {
    words += "：未输入密码，请重新运行并输入密码，或用 " + opt + " 指定";
  } else {
    words += "：标准输入不是终端，无法询问密码，请用 " + opt + " 指定";
  }
  error.summary = std::move(words);
  return error;
}

std::string_view commandFor(MaterialKind kind) {
  switch (kind) {
    case MaterialKind::sm2Container: return "sm2-info";
    case MaterialKind::pkcs12: return "pfx-info";
    case MaterialKind::certificate:
    case MaterialKind::certificateBundle:
    case MaterialKind::pkcs7Bundle: return "cert-info";
    default: return "show";
  }
}

// A blank between Chinese text and a word of Latin letters or digits that
// follows it, as Chinese technical writing sets them.
std::string spacedAfterChinese(std::string_view word) {
  // The cast matters where char is signed: the first UTF-8 byte of 证, 0xE8, would be negative and
  // pass as Latin. "PKCS#12" gets a blank, 证书 none.
  const bool latin = !word.empty() && static_cast<unsigned char>(word.front()) < 0x80;
  return (latin ? " " : "") + std::string(word);
}

Error explainWrongKind(Error error, MaterialKind found, std::string_view wanted) {
  if (found == MaterialKind::unknown) return error;
  error.summary = "这是" + spacedAfterChinese(materialKindName(found)) + "，不是" + spacedAfterChinese(wanted) + "：请用 " +
                  std::string(commandFor(found)) + " 查看";
  return error;
}

Error explained(Error error) {
  if (!error.summary.empty()) return error;
  const std::string path = pathShown(error);
  switch (error.fileFault) {
    case FileFault::none: break;
    case FileFault::notFound: error.summary = "找不到文件 " + path + "：请检查路径和文件名"; break;
    case FileFault::isDirectory: error.summary = path + " 是文件夹，不是文件：请给出其中某个文件的路径"; break;
    case FileFault::noPermission: error.summary = "没有读取 " + path + " 的权限"; break;
    case FileFault::tooLarge:
      // Shifting by 20 divides by 1,048,576 and drops any remainder, so a limit that is not a
      // whole number of MiB would be shown too low.
      error.summary = path + " 超过 " + std::to_string(kMaxInputBytes >> 20) + " MiB：tavrik 不读这么大的文件";
      break;
    case FileFault::other: error.summary = "无法读取文件 " + path; break;
  }
  return error;
}
