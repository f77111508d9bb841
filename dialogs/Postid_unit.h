#pragma once
// The add-post dialog: asks for a topic id, its forum section and, if needed, a session number.
#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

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
  // Confirms only a non-zero whole number with a chosen section; anything else is ignored.
  void Button1Click();

  // The forum number of each section, in the order of the section list.
  static constexpr std::array<uint8_t, 15> ForumNumbers = {3,  4,  16, 14, 15, 17, 11, 13,
                                                           18, 19, 10, 9,  7,  6,  5};

  int32_t postId = 0;
  uint32_t forumId = 0;
  std::string session;  // Windows-1251, as typed

 private:
  int ChosenSection() const;

  std::unique_ptr<Ui::PostIdWnd> ui;
};
