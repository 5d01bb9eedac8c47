#include "child_process.h"
#include "kinicomp.h"
#include "kparam.h"
#include "savepos.h"
#include "settings_fixture.h"

#include <sys/stat.h>

namespace {

std::string ProgramDir() {
  char Buffer[4096];
  const ssize_t N = readlink("/proc/self/exe", Buffer, sizeof Buffer);
  std::string Exe(Buffer, size_t(N));
  return Exe.substr(0, Exe.rfind('/') + 1);
}

// A component with one text property, for the binding alone.
class TValueHolder : public TComponent {
  DECLARE_CLASS_INFO()
public:
  using TComponent::TComponent;
  std::string Value() const { return FValue; }
  void SetValue(const std::string& V) {
    FValue = V;
    ++Sets;
  }
  std::string FValue;
  int Sets = 0;
};

} // namespace

const TClassInfo& TValueHolder::StaticClassInfo() {
  static const TClassInfo Info(
      &TComponent::StaticClassInfo(),
      {StrProp<TValueHolder>("AsString", &TValueHolder::Value, &TValueHolder::SetValue),
       {"Count", TTypeKind::tkInteger, {}, {}}});
  return Info;
}

namespace {

// A value component named Name on an owner named FormName, with its binding.
struct TBoundValue {
  TBoundValue(const std::string& FormName, const std::string& Name)
      : H(new TValueHolder(&Form)), Ini(H) {
    Form.SetName(FormName);
    H->SetName(Name);
  }
  TValueHolder Form{nullptr};
  TValueHolder* H; // owned by Form
  TIniSave Ini;
};

} // namespace

using IniFilePathTest = SettingsTest;

TEST_F(IniFilePathTest, ProgramFolderUnlessTheCurrentFolderHasTheFile) {
  const std::string Prog = ProgramDir();
  struct Case {
    std::string Name, Expected;
  } Cases[] = {
      {"", Prog + "settings_test.ini"}, {"settings", Prog + "settings.ini"},
      {"data.cfg", Prog + "data.cfg"},  {"/etc/countertest/machine", "/etc/countertest/machine"},
      {"sub/x.ini", "sub/x.ini"},       {"-", ""},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(IniFilePath(C.Name), C.Expected) << C.Name;

  // A file of that name in the current folder wins, from the next call on.
  Put("settings_test.ini", "");
  Put("settings.ini", "");
  EXPECT_EQ(IniFilePath(""), "./settings_test.ini");
  EXPECT_EQ(IniFilePath("settings"), "./settings.ini");
  EXPECT_EQ(IniFilePath("data.cfg"), Prog + "data.cfg");
}

// The environment variables of the configuration folder, given for one test and put back after.
class ConfigFolderTest : public SettingsTest {
protected:
  void SetUp() override {
    SettingsTest::SetUp();
    for (const char* Name : {"XDG_CONFIG_HOME", "HOME"})
      if (const char* V = std::getenv(Name))
        Saved.emplace_back(Name, V);
    setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    setenv("HOME", Path("home").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    for (const auto& [Name, Value] : Saved)
      setenv(Name.c_str(), Value.c_str(), 1);
    SettingsTest::TearDown();
  }
  void Folder(const std::string& Sub) const { std::filesystem::create_directories(Path(Sub)); }
  std::vector<std::pair<std::string, std::string>> Saved;
};

TEST_F(ConfigFolderTest, PortableCopiesKeepTheirSettingsBesideThemInstalledOnesInTheConfigFolder) {
  Folder("portable");
  Folder("tree/bin");
  Folder("tree/lib/countertest");
  Folder("bare/bin");
  const std::string Config = Path("config") + "/countertest/";
  struct Case {
    std::string Program, Folder;
  } Cases[] = {
      {Path("portable/countertest"), Path("portable/")},
      {Path("bare/bin/countertest"), Path("bare/bin/")}, // a bin folder alone is no tree
      {Path("tree/bin/countertest"), Config},            // unpacked from the package
      {"/usr/bin/countertest", Config},                  // installed by the package
      {"/usr/local/bin/countertest", Config},
      {"/opt/zelk/countertest", Config},
      {"/usr/bin/countertest.bin", Config}, // named after the program
  };
  for (const Case& C : Cases)
    EXPECT_EQ(SettingsFolder(C.Program), C.Folder) << C.Program;

  // Without a usable XDG_CONFIG_HOME, the configuration folder in the user's home.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(SettingsFolder("/usr/bin/countertest"), Path("home") + "/.config/countertest/");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFolder("/usr/bin/countertest"), Path("home") + "/.config/countertest/");
}

TEST_F(ConfigFolderTest, AFolderTheUserMayNotWriteToCountsAsInstalled) {
  Folder("readonly");
  ASSERT_EQ(chmod(Dir.c_str(), 0755), 0); // an ordinary user may look in
  ASSERT_EQ(chmod(Path("readonly").c_str(), 0555), 0);
  const std::string Report = InChild(AsOrdinaryUser, [&] {
    return std::to_string(IsInstalledProgram(Path("readonly/countertest"))) + " " +
           SettingsFolder(Path("readonly/countertest"));
  });
  if (Report.rfind("skip:", 0) == 0)
    GTEST_SKIP() << Report;
  EXPECT_EQ(Report, "1 " + Path("config") + "/countertest/");
}

TEST(ClampInt, RaisesThenLowers) {
  struct Case {
    int Value, Lo, Hi, Expected;
  } Cases[] = {{5, 0, 2, 2}, {-1, 0, 2, 0},        {1, 0, 2, 1},
               {1, 3, 2, 2}, {INT32_MIN, 0, 2, 0}, {INT32_MAX, 0, 2, 2}};
  for (const Case& C : Cases)
    EXPECT_EQ(ClampInt(C.Value, C.Lo, C.Hi), C.Expected) << C.Value << " " << C.Lo << " " << C.Hi;
}

TEST(PropByName, FindsOnlyTheExactlySpelledName) {
  TValueHolder H(nullptr);
  EXPECT_TRUE(SetStrPropByName(&H, "AsString", "x"));
  EXPECT_EQ(GetStrPropByName(&H, "AsString", "d"), "x");
  EXPECT_FALSE(SetStrPropByName(&H, "asstring", "y"));
  EXPECT_EQ(GetStrPropByName(&H, "asstring", "d"), "d");
  EXPECT_EQ(GetStrPropByName(&H, "Missing", "d"), "d");
  EXPECT_EQ(GetStrPropByName(nullptr, "AsString", "d"), "d");
  EXPECT_FALSE(SetStrPropByName(nullptr, "AsString", "y"));
  // A property of another kind: found, but neither read nor written as text.
  EXPECT_EQ(GetStrPropByName(&H, "Count", "d"), "");
  EXPECT_TRUE(SetStrPropByName(&H, "Count", "7"));
  EXPECT_EQ(H.Value(), "x");
}

TEST(IniSaveNames, KeyFromNameAndGenericName) {
  struct Case {
    const char* Name;
    const char* GenName;
    const char* SaveName;
    const char* Key;
  } Cases[] = {
      {"kParamMult", "Param", "", "Mult"},         {"CounterPhys", "Counter", "", "Phys"},
      {"Counter1", "Counter", "", "Counter1"},     {"Counter", "Counter", "", "Counter"},
      {"MyCounterA", "Counter", "", "A"},          {"counterX", "Counter", "", "counterX"},
      {"CBUpdate", "kCheckBox", "", "CBUpdate"},   {"Counter_x", "Counter", "", "_x"},
      {"Counter-x", "Counter", "", "Counter-x"},   {"AnyName", "", "", "AnyName"},
      {"kParamMult", "Param", "Factor", "Factor"}, {"", "Counter", "", ""},
  };
  for (const Case& C : Cases) {
    TValueHolder H(nullptr);
    H.SetName(C.Name);
    TIniSave Ini(&H);
    Ini.SetGenName(C.GenName);
    Ini.SetSaveName(C.SaveName);
    EXPECT_EQ(Ini.GetKeyName(), C.Key) << C.Name << " " << C.GenName;
  }
  TIniSave Unbound(nullptr);
  EXPECT_EQ(Unbound.GetKeyName(), "");
  EXPECT_EQ(Unbound.GetSectionName(), "");
}

// A base class that reads its binding's generic name while it is destroyed, as a save on
// destruction does, when the final class's part is gone.
class TBaseHolder : public TComponent {
public:
  TBaseHolder(std::string& Seen) : TComponent(nullptr), Ini(this), FSeen(Seen) {}
  ~TBaseHolder() override { FSeen = Ini.GenName(); }
  TIniSave Ini;

private:
  std::string& FSeen;
};

class TFinalHolder : public TBaseHolder {
public:
  using TBaseHolder::TBaseHolder;
};

TEST(IniSaveNames, GenericNameStaysTheFinalClassesOnceRead) {
  std::string Seen;
  {
    TFinalHolder H(Seen);
    EXPECT_EQ(H.Ini.GenName(), "FinalHolder");
  }
  EXPECT_EQ(Seen, "FinalHolder");
}

TEST(IniSaveNames, SectionFromOwnerUnlessGiven) {
  TValueHolder Form(nullptr);
  Form.SetName("FormCounterTest");
  auto* H = new TValueHolder(&Form);
  TIniSave Ini(H);
  EXPECT_EQ(Ini.GetSectionName(), "FormCounterTest-Params");
  Ini.SetIniSection("Pos");
  EXPECT_EQ(Ini.GetSectionName(), "Pos");
  TValueHolder Alone(nullptr);
  EXPECT_EQ(TIniSave(&Alone).GetSectionName(), "");
}

// The binding as each of the real components has it.
TEST_F(SettingsTest, KeysAndSectionsOfTheRealComponents) {
  Put("settings_test.ini", ""); // what the components save at the end goes here
  auto* Form = new TForm(App.get());
  Form->SetName("FormCounterTest");
  auto* Swap = new TkCheckBox(Form);
  Swap->SetName("CBSwapEncoder");
  auto* Plain = new TCheckBoxIni(Form);
  Plain->SetName("CheckBoxIniA");
  auto* Pos = new TSavePos(Form);
  Pos->SetName("SavePos1");
  Pos->Loaded();

  struct Case {
    TIniSave* Ini;
    const char *GenName, *Section, *Key;
    bool AutoSave;
  } Cases[] = {
      {Swap->Ini(), "kCheckBox", "FormCounterTest-Params", "CBSwapEncoder", true},
      {Plain->Ini(), "CheckBoxIni", "FormCounterTest-Params", "A", true},
      {Pos->Ini(), "SavePos", "Pos", "FormCounterTest", true},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(C.Ini->GenName(), C.GenName);
    EXPECT_FALSE(C.Ini->IsGenNameStored());
    EXPECT_FALSE(C.Ini->IsPropNameStored());
    EXPECT_EQ(C.Ini->PropName(), "AsString");
    EXPECT_EQ(C.Ini->GetSectionName(), C.Section);
    EXPECT_EQ(C.Ini->GetKeyName(), C.Key);
    EXPECT_EQ(C.Ini->AutoSave(), C.AutoSave);
  }
  Swap->Ini()->SetGenName("Param");
  EXPECT_TRUE(Swap->Ini()->IsGenNameStored());
  Swap->Ini()->SetPropName("Caption");
  EXPECT_TRUE(Swap->Ini()->IsPropNameStored());
  TComponent::Free(Form);
}

TEST_F(SettingsTest, LoadAndSaveMoveTheTextThroughTheProperty) {
  TBoundValue B("Form1", "Value1");
  TValueHolder* H = B.H;
  TIniSave& Ini = B.Ini;
  Ini.SetIniName(Path("a.ini"));
  Put("a.ini", "[Form1-Params]\r\nValue1=12.5\r\nEmpty=\r\n");
  Ini.LoadValue();
  EXPECT_EQ(H->Value(), "12.5");

  H->SetValue("");
  Ini.SaveValue(); // an empty text is written, the key stays
  EXPECT_EQ(Get("a.ini"), "[Form1-Params]\r\nValue1=\r\nEmpty=\r\n");

  // An empty or missing value leaves the component alone.
  H->SetValue("keep");
  const int Sets = H->Sets;
  Ini.LoadValue();
  H->SetName("Empty");
  Ini.LoadValue();
  H->SetName("Missing");
  Ini.LoadValue();
  EXPECT_EQ(H->Value(), "keep");
  EXPECT_EQ(H->Sets, Sets);

  // A property name that is not declared so: an empty value written, nothing applied.
  Ini.SetPropName("asstring");
  H->SetName("Value1");
  Ini.SaveValue();
  Put("a.ini", "[Form1-Params]\r\nValue1=9\r\n");
  Ini.LoadValue();
  EXPECT_EQ(H->Value(), "keep");
}

TEST_F(SettingsTest, StoreIsSilentWhileLoadingSaveIsNot) {
  TBoundValue B("Form1", "V");
  TValueHolder* H = B.H;
  TIniSave& Ini = B.Ini;
  Ini.SetIniName(Path("s.ini"));
  H->SetValue("1");
  H->SetComponentState(csLoading);
  Ini.SetAutoSave(true);
  Ini.AutoStore();
  Ini.StoreValue();
  EXPECT_TRUE(Entries().empty());
  Ini.SaveValue();
  EXPECT_EQ(Get("s.ini"), "[Form1-Params]\r\nV=1\r\n");

  H->ClearComponentState(csLoading);
  H->SetValue("2");
  Ini.SetAutoSave(false);
  Ini.AutoStore();
  EXPECT_EQ(Get("s.ini"), "[Form1-Params]\r\nV=1\r\n");
  Ini.SetAutoSave(true);
  Ini.AutoStore();
  EXPECT_EQ(Get("s.ini"), "[Form1-Params]\r\nV=2\r\n");

  // Designing: nothing read or written, whatever is called.
  H->SetComponentState(csDesigning);
  H->SetValue("3");
  Ini.SaveValue();
  Ini.LoadValue();
  EXPECT_EQ(Get("s.ini"), "[Form1-Params]\r\nV=2\r\n");
  EXPECT_EQ(H->Value(), "3");
}

TEST_F(SettingsTest, SectionDashSwitchesTheBindingOff) {
  Put("settings_test.ini", "[-]\r\nV=5\r\n");
  TBoundValue B("F", "V");
  TValueHolder* H = B.H;
  TIniSave& Ini = B.Ini;
  Ini.SetIniSection("-");
  Ini.SetAutoSave(true);
  EXPECT_EQ(Ini.OpenIniFile(), nullptr);
  Ini.LoadValue();
  EXPECT_EQ(H->Value(), "");
  H->SetValue("7");
  Ini.SaveValue();
  Ini.AutoStore();
  EXPECT_EQ(Get("settings_test.ini"), "[-]\r\nV=5\r\n");
}

TEST_F(SettingsTest, NameDashReadsNothingAndFailsToWrite) {
  TValueHolder H(nullptr);
  H.SetName("V");
  TIniSave Ini(&H);
  Ini.SetIniName("-");
  Ini.LoadValue();
  EXPECT_EQ(H.Value(), "");
  try {
    Ini.SaveValue();
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, "Unable to write to : no file name");
  }
}

TEST_F(SettingsTest, FailedWriteReachesTheCaller) {
  Put("ro.ini", "[X-Params]\r\nV=1\r\n");
  ASSERT_EQ(chmod(Path("ro.ini").c_str(), 0444), 0);
  TBoundValue B("X", "V");
  TValueHolder* H = B.H;
  TIniSave& Ini = B.Ini;
  Ini.SetIniName(Path("ro.ini"));
  H->SetValue("2");
  try {
    Ini.SaveValue();
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, "Unable to write to " + Path("ro.ini") + ": Permission denied");
  }
  EXPECT_EQ(Get("ro.ini"), "[X-Params]\r\nV=1\r\n");
}

// A value this instance did not change must not overwrite what another instance wrote since.
TEST_F(SettingsTest, SaveIfChangedWritesOnlyAValueThisInstanceChanged) {
  TBoundValue B("Form1", "Mult");
  TValueHolder* H = B.H;
  TIniSave& Ini = B.Ini;
  Ini.SetIniName(Path("a.ini"));
  Put("a.ini", "[Form1-Params]\r\nMult=2.000000\r\n");
  Ini.LoadValue();
  Put("a.ini", "[Form1-Params]\r\nMult=3.000000\r\n"); // another instance's later write
  Ini.SaveIfChanged();
  EXPECT_EQ(Get("a.ini"), "[Form1-Params]\r\nMult=3.000000\r\n");

  // A value this instance changed is written, and then it is what this instance last wrote.
  H->SetValue("0.090000");
  Ini.SaveIfChanged();
  EXPECT_EQ(Get("a.ini"), "[Form1-Params]\r\nMult=0.090000\r\n");
  Put("a.ini", "[Form1-Params]\r\nMult=4.000000\r\n");
  Ini.SaveIfChanged();
  EXPECT_EQ(Get("a.ini"), "[Form1-Params]\r\nMult=4.000000\r\n");

  // Another file, section or key is another place: what was known of the first says nothing.
  Ini.SetIniName(Path("b.ini"));
  Ini.SaveIfChanged();
  EXPECT_EQ(Get("b.ini"), "[Form1-Params]\r\nMult=0.090000\r\n");
}

TEST_F(SettingsTest, SaveIfChangedWritesWhatWasNeverReadOrWritten) {
  TBoundValue B("Form1", "V");
  B.Ini.SetIniName(Path("a.ini"));
  B.H->SetValue("5");
  B.Ini.SaveIfChanged(); // nothing was read: a first start writes its values
  EXPECT_EQ(Get("a.ini"), "[Form1-Params]\r\nV=5\r\n");
}
