// The faces and Qt's translations that the program sets up at start, set up the same way here.
#include <gtest/gtest.h>

#include "app/classic_fonts.h"
#include "app/qt_translations.h"

namespace {

struct ProgramLook : testing::Environment {
  void SetUp() override {
    MapClassicFonts();
    LoadQtTranslations();
  }
};

[[maybe_unused]] testing::Environment* const kLook =
    testing::AddGlobalTestEnvironment(new ProgramLook);

}  // namespace
