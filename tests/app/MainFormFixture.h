#pragma once
// A main window over folders of the test's own (the program's, the user's
// data and configuration folders under a temporary folder), made as the
// entry makes it; files written byte for byte.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/TestSupport.h"
#include "tests/app/AppTestSupport.h"

// Russian text as the program holds it (1251).
inline AnsiString Ru(const char* Utf8) { return Utf8ToAnsi(Utf8); }

inline void WriteBytes(const AnsiString& name, const std::string& bytes) {
  std::ofstream out(ToNativePath(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

class MainFormTest : public testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }

  MainFormTest() {
    SetDataRootsForTesting(tmp / "prog/", tmp / "user/", tmp / "config/", true);
    ForceDirectories(tmp / "prog/Patterns");  // its lack is reported at the start
    ForceDirectories(tmp / "docs");
    TIniFile(SettingsFileName()).WriteBool("Options", "NewDocument", false);
    SetCommandLine(1, const_cast<char**>(argv));
    Data = new TData(nullptr);
    Data->AfterConstruction();
  }
  ~MainFormTest() override {
    if (form) {
      form->FormClose();
      delete form;
    }
    delete Data;
    Data = nullptr;
    ResetDataRootsForTesting();
  }
  void Make() {
    form = new TNoteForm(nullptr);
    form->AfterConstruction();
    form->Show();
    guitest::RunUntilIdle();
  }

  const char* argv[1] = {"vellumar"};
  TempFolder tmp;
  TNoteForm* form = nullptr;
};
