#pragma once
// The forum's sections: the number the forum knows each one by (a post's forumId, the forum
// variable of its addresses) and the text the add-post dialog lists it under, in the dialog's
// order. The name the post list shows is that text without the blanks around it.
#include <array>
#include <cstdint>

struct ForumSection {
  uint8_t number;
  const char* item;  // UTF-8
};

inline constexpr std::array<ForumSection, 15> kForumSections = {{
    {3, " Вопросы программирования в C++Builder"},
    {4, " Работа с базами данных в C++Builder"},
    {16, " Технологии COM/DCOM, ActiveX"},
    {14, " Работа с внешними устройствами "},
    {15, " Аспекты и идеология профессиональной разработки ПО"},
    {17, " Компьютерное железо и системное администрирование"},
    {11, " Компьютерный юмор и приколы"},
    {13, " Флейм"},
    {18, " Программирование на С++ в Linux"},  // the "С" is Cyrillic
    {19, " Документация, книги, help"},
    {10, " Закрытый: Примеры программ с дисков и дискет к книгам"},
    {9, " Закрытый: Компоненты VCL"},
    {7, " Голосование по различным вопросам программирования"},
    {6, " Работа сайта"},
    {5, " Обсуждение работы форумов"},
}};
