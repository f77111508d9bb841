#include "app/post_row_text.h"

#include <array>
#include <utility>

#include "text/cp1251.h"
#include "text/day_count.h"
#include "text/fixed_text.h"

namespace {

constexpr std::array<std::pair<uint32_t, const char*>, 15> kSections = {{
    {3, "Вопросы программирования в C++Builder"},
    {4, "Работа с базами данных в C++Builder"},
    {5, "Обсуждение работы форумов"},
    {6, "Работа сайта"},
    {7, "Голосование по различным вопросам программирования"},
    {9, "Закрытый: Компоненты VCL"},
    {10, "Закрытый: Примеры программ с дисков и дискет к книгам"},
    {11, "Компьютерный юмор и приколы"},
    {13, "Флейм"},
    {14, "Работа с внешними устройствами"},
    {15, "Аспекты и идеология профессиональной разработки ПО"},
    {16, "Технологии COM/DCOM, ActiveX"},
    {17, "Компьютерное железо и системное администрирование"},
    {18, "Программирование на С++ в Linux"},  // the "С" is Cyrillic
    {19, "Документация, книги, help"},
}};

}  // namespace

std::string ForumName(uint32_t number) {
  for (const auto& [section, name] : kSections) {
    if (section == number) return Utf8ToCp1251(name);
  }
  return {};
}

std::string PostColumnText(const SPostInfo& post, PostColumn column) {
  switch (column) {
    case kColumnPostId:
      return std::to_string(post.postId);
    case kColumnName:
      return FieldText(post.name);
    case kColumnForum:
      return ForumName(post.forumId);
    case kColumnReplies:
      return post.replies == -1 ? Utf8ToCp1251("<удалено>") : std::to_string(post.replies);
    case kColumnLastRequest:
      return FormatDayCount(post.lastRequest);
    case kColumnOwnExpected:
      return std::to_string(post.ownExpected);
    case kColumnSession:
      return FieldText(post.session);
    case kPostColumnCount:
      break;
  }
  return {};
}
