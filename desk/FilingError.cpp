#include "desk/FilingError.h"

#include "desk/Texts.h"

#include <cerrno>
#include <cstring>

namespace mv {

std::string SystemReasonText(int error) {
  switch (error) {
  case ENOSPC:
    return Cp1251("нет места на диске");
  case EDQUOT:
    return Cp1251("превышена дисковая квота");
  case EACCES:
  case EPERM:
    return Cp1251("нет прав на запись");
  case EROFS:
    return Cp1251("диск доступен только для чтения");
  case EIO:
    return Cp1251("ошибка ввода-вывода");
  case ENAMETOOLONG:
    return Cp1251("слишком длинное имя");
  case EILSEQ:
  case EINVAL:
    return Cp1251("файловая система не принимает такое имя");
  case ENOENT:
  case ENOTDIR:
    return Cp1251("каталог не найден");
  case EFBIG:
    return Cp1251("файл слишком велик");
  case EEXIST:
    return Cp1251("файл уже существует");
  default:
    return Cp1251("ошибка ") + std::to_string(error) + " (" + std::strerror(error) + ")";
  }
}

void ThrowFilingError(const std::string &what1251, const std::string &path, int error) {
  throw EFilingError(what1251 + " " + path + ": " + SystemReasonText(error));
}

} // namespace mv
