#pragma once
// The add-post dialog: asks for a topic id, its forum section and, if needed, a session number;
// or for a topic's address, which the checker turns into its number.
#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "records/forum_sections.h"

namespace Ui {
class PostIdWnd;
}

class TPostIdWnd final : public QDialog {
  Q_OBJECT

 public:
  explicit TPostIdWnd(QWidget* parent = nullptr);
  ~TPostIdWnd() override;

  // Clears the fields and shows the dialog; true when the user confirmed valid input.
  bool Execute();
  // Confirms a non-zero whole number with a chosen section, or an http(s) address with or without
  // one. An empty field, a missing section or a zero is ignored silently; anything else is told
  // in a line under the fields, and the dialog stays open for the user to mend it.
  void Button1Click();

  // The forum number of each section, in the order of the section list.
  static constexpr std::array<uint8_t, kForumSections.size()> ForumNumbers = [] {
    std::array<uint8_t, kForumSections.size()> numbers{};
    for (size_t index = 0; index < numbers.size(); ++index) {
      numbers[index] = kForumSections[index].number;
    }
    return numbers;
  }();

  int32_t postId = 0;  // 0 when an address was given
  uint32_t forumId = 0;
  std::string address;  // UTF-8, trimmed; empty when a number was given
  std::string session;  // Windows-1251, as typed

 private:
  int ChosenSection() const;
  void Accept(uint32_t forum);
  void Refuse(const char* why);

  std::unique_ptr<Ui::PostIdWnd> ui;
};
