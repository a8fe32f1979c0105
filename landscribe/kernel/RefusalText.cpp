/*
 * Turns a refused file step into a message for the user. RefusalText tests whether there was a
 * refusal, then joins path, reason and detail, taking the reason from RefusalReason's table of
 * errno values.
 */
#include "landscribe/kernel/RefusalText.h"

#include <cerrno>

#include "platform/sys/path.h"

std::string RefusalReason(int Errno) {
  switch (Errno) {
    case ENOSPC:
    case EDQUOT: return "нет места на диске";
    case EFBIG: return "файл слишком велик";
    // An immutable or append-only file refuses its changes so.
    case EPERM: return "файл защищён от записи";
    case EROFS: return "диск защищён от записи";
    case EACCES: return "нет доступа";
    case ENOENT:
    case ENOTDIR: return "нет такой папки или файла";
    case EIO: return "ошибка чтения или записи на диске";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case ETXTBSY:
    case EBUSY: return "файл занят";
    // A lock file that names another program: the map is that program's.
    case EWOULDBLOCK: return "карта открыта в другой программе";
    case ENOLCK: return "файлы в папке не блокируются";
    // Keeps the number, so an errno without words of its own can still be identified.
    default: return "ошибка системы " + std::to_string(Errno);
  }
}

std::string RefusalText(const sys::StepRefusal& Refusal) {
  if (Refusal.Number == 0) return std::string();
  return sys::FromSystemPath(Refusal.Path) + " — " + RefusalReason(Refusal.Errno) +
         (Refusal.Detail.empty() ? std::string() : ": " + Refusal.Detail);
}
