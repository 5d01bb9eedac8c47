/*
 * Binds one string property of a component to a key of an INI file, and gives check boxes that
 * keep their state there. TIniSave finds the file through IniFilePath, which uses the current
 * folder, the program's folder or the user's configuration folder depending on how the program is
 * installed. It takes the section and key from the component's owner and name, and reads or writes
 * the property by name through the class information. LoadValue and SaveValue remember the place
 * and text last seen, so SaveIfChanged can skip a write that changes nothing. TCheckBoxIni turns
 * AutoSave on, loads in Loaded and stores on each Click.
 */
#include "kinicomp.h"

#include "numtext.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool FileExists(const std::string& Path) {
  struct stat St;
  return stat(Path.c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

bool FolderExists(const std::string& Path) {
  struct stat St;
  return stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool StartsWith(const std::string& S, const char* Prefix) {
  return S.rfind(Prefix, 0) == 0;
}

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string UserConfigFolder() {
  const char* Xdg = std::getenv("XDG_CONFIG_HOME");
  if (Xdg && Xdg[0] == '/')
    return Xdg;
  const char* Home = std::getenv("HOME");
  if (!Home || Home[0] != '/') {
    // Without a usable $HOME, the password database supplies the home folder; with no absolute
    // home at all the result is empty, which callers treat as no configuration folder.
    const passwd* User = getpwuid(getuid());
    Home = User ? User->pw_dir : nullptr;
  }
  return Home && Home[0] == '/' ? std::string(Home) + "/.config" : std::string();
}

// The framework's integer conversion: after leading blanks, the whole rest must be a number
// within the signed 32-bit range. A '$' takes hexadecimal digits of any count, so leading zeros
// beyond eight digits are allowed; its value is a magnitude, not a bit pattern, so "$FFFFFFFF"
// (4294967295) is out of range. Decimal texts follow the token reader's rule.
int StrToIntDef(const std::string& S, int Default) {
  const std::size_t First = S.find_first_not_of(' ');
  // Only spaces count as leading blanks here; any text without a '$' after them, including an
  // empty or all-blank one, goes to CutIntToken as a copy.
  if (First == std::string::npos || S[First] != '$') {
    std::string Whole = S;
    return CutIntToken(Whole, "", Default);
  }
  // A lone '$' has no digits and gives Default.
  if (First + 1 == S.size())
    return Default;
  long long Value = 0;
  for (size_t I = First + 1; I < S.size(); ++I) {
    const int D = HexDigit(S[I]);
    if (D < 0)
      return Default;
    Value = Value * 16 + D;
    // Checked after each digit, so the value never grows far enough to overflow: "$7FFFFFFF" gives
    // 2147483647, "$80000000" gives Default and "$000000001" gives 1.
    if (Value > INT_MAX)
      return Default;
  }
  return static_cast<int>(Value);
}

const TPropInfo* FindExactProp(const TComponent* Component, const std::string& PropName) {
  if (!Component)
    return nullptr;
  const TPropInfo* P = Component->ClassInfo().FindProp(PropName);
  // Whatever FindProp matched, only a property whose name equals PropName exactly is returned.
  return P && P->Name == PropName ? P : nullptr;
}

} // namespace

bool IsInstalledProgram(const std::string& ProgramFile) {
  const size_t Slash = ProgramFile.rfind('/');
  if (Slash == std::string::npos)
    return false;
  const std::string Dir = ProgramFile.substr(0, Slash + 1);
  // A program under /usr/ or /opt/, at the root, or in a folder the user cannot write counts as
  // installed.
  if (StartsWith(Dir, "/usr/") || StartsWith(Dir, "/opt/") || Dir == "/")
    return true;
  if (access(Dir.c_str(), W_OK) != 0)
    return true;
  // An installed tree wherever it was put: the program in <prefix>/bin, its own library folder
  // in <prefix>/lib.
  const std::string Name = ProgramFile.substr(Slash + 1);
  // For example, /home/u/app/bin/prog counts only when /home/u/app/bin/../lib/prog is a folder.
  return Dir.size() >= 5 && Dir.compare(Dir.size() - 5, 5, "/bin/") == 0 &&
         FolderExists(Dir + "../lib/" + Name);
}

std::string SettingsFolder(const std::string& ProgramFile) {
  const size_t Slash = ProgramFile.rfind('/');
  const std::string Dir = Slash == std::string::npos ? "" : ProgramFile.substr(0, Slash + 1);
  // A program that is not installed keeps its settings beside itself, and so does an installed one
  // when no configuration folder is known.
  if (!IsInstalledProgram(ProgramFile))
    return Dir;
  const std::string Config = UserConfigFolder();
  if (Config.empty())
    return Dir;
  std::string Name = ProgramFile.substr(Slash + 1);
  const size_t Dot = Name.rfind('.');
  // The extension is dropped, but a name whose only dot is its first character keeps it:
  // /opt/k/bin/kprog.bin gives <config>/kprog/.
  if (Dot != std::string::npos && Dot > 0)
    Name.erase(Dot);
  return Config + "/" + Name + "/";
}

std::string IniFilePath(const std::string& Name, bool MakeFolder) {
  // A name that contains a slash is already a path and is used as given; "-" asks for no file and
  // gives an empty path.
  if (Name.find('/') != std::string::npos)
    return Name;
  if (Name == "-")
    return "";
  const std::string Exe = ProgramFile();
  const size_t Slash = Exe.rfind('/');
  std::string Result = Name;
  // An empty name stands for the program's own file name without its extension.
  if (Result.empty()) {
    Result = Slash == std::string::npos ? Exe : Exe.substr(Slash + 1);
    const size_t Dot = Result.rfind('.');
    if (Dot != std::string::npos)
      Result.erase(Dot);
  }
  const size_t LastSep = Result.find_last_of("/:");
  const size_t Dot = Result.rfind('.');
  // ".ini" is added only when no dot follows the last separator: "opts" becomes "opts.ini", while
  // "opts.cfg" stays as it is.
  if (Dot == std::string::npos || (LastSep != std::string::npos && Dot < LastSep))
    Result += ".ini";
  // A file of that name in the current folder takes precedence over the settings folder.
  if (FileExists("./" + Result))
    return "./" + Result;
  const std::string Dir = SettingsFolder(Exe);
  // The configuration folder is the user's to have; the program's own folder exists already.
  if (MakeFolder && !Dir.empty() && !FolderExists(Dir)) {
    // Parent is Dir cut at the slash before its last part: /home/u/.config/kprog/ gives
    // /home/u/.config. It is made first, so the second mkdir has a folder to go in.
    const std::string Parent = Dir.substr(0, Dir.rfind('/', Dir.size() - 2));
    mkdir(Parent.c_str(), 0700);
    mkdir(Dir.c_str(), 0700);
  }
  return Dir + Result;
}

std::string GetStrPropByName(const TComponent* Component, const std::string& PropName,
                             const std::string& Default) {
  const TPropInfo* P = FindExactProp(Component, PropName);
  if (!P)
    return Default;
  // A property that exists but is not a string reads as empty, not as Default.
  return P->Kind == TTypeKind::tkString ? P->GetStr(*Component) : std::string();
}

bool SetStrPropByName(TComponent* Component, const std::string& PropName,
                      const std::string& Value) {
  const TPropInfo* P = FindExactProp(Component, PropName);
  if (!P)
    return false;
  // A property of another kind that is found is left unwritten, yet the call still returns true.
  if (P->Kind == TTypeKind::tkString)
    P->SetStr(*Component, Value);
  return true;
}

int ClampInt(int Value, int Lo, int Hi) {
  if (Value < Lo)
    Value = Lo;
  if (Value > Hi)
    Value = Hi;
  return Value;
}

const TClassInfo& TIniSave::StaticClassInfo() {
  static const TClassInfo Info(
      &TPersistent::StaticClassInfo(),
      {{"AutoSave", TTypeKind::tkEnumeration, {}, {}},
       StrProp<TIniSave>("IniName", &TIniSave::IniName, &TIniSave::SetIniName),
       StrProp<TIniSave>("IniSection", &TIniSave::IniSection, &TIniSave::SetIniSection),
       StrProp<TIniSave>("SaveName", &TIniSave::SaveName, &TIniSave::SetSaveName),
       StrProp<TIniSave>("PropName", &TIniSave::PropName, &TIniSave::SetPropName),
       StrProp<TIniSave>("GenName", &TIniSave::GenName, &TIniSave::SetGenName),
       StrProp<TIniSave>("AsString", &TIniSave::GetAsString, &TIniSave::SetAsString)});
  return Info;
}

TIniSave::TIniSave(TComponent* AComponent) : FComponent(AComponent) {}

std::string TIniSave::DefaultGenName() const {
  // The class name without its first character, at most 20 characters long.
  return FComponent ? FComponent->ClassName().substr(1, 20) : std::string();
}

std::string TIniSave::GenName() const {
  // Worked out on first use and kept after that.
  if (!FGenName)
    FGenName = DefaultGenName();
  return *FGenName;
}

std::unique_ptr<TIniFile> TIniSave::OpenIniFile() {
  // Gives no file without a component, while the component is being designed, or when the section
  // is "-", so every load and save does nothing in those cases.
  if (!FComponent || (FComponent->ComponentState() & csDesigning) || FIniSection == "-")
    return nullptr;
  return std::make_unique<TIniFile>(IniFilePath(FIniName));
}

std::string TIniSave::GetKeyName() {
  if (!FSaveName.empty())
    return FSaveName;
  if (!FComponent)
    return "";
  const std::string& Whole = FComponent->Name();
  const std::string Gen = GenName();
  if (Gen.empty())
    return Whole;
  std::string K = Whole;
  // Everything up to and including the first occurrence of the generic name is cut off: with the
  // generic name CheckBoxIni, CheckBoxIniSound gives Sound, while CheckBoxIni1 leaves "1", so the
  // whole name is used instead.
  const size_t At = K.find(Gen);
  if (At != std::string::npos)
    K.erase(0, At + Gen.size());
  // What is left must start like an identifier ('@' and above); a digit or a sign does not.
  if (K.empty() || static_cast<unsigned char>(K[0]) < 64)
    return Whole;
  return K;
}

std::string TIniSave::GetSectionName() {
  if (!FIniSection.empty())
    return FIniSection;
  // Without an explicit section, the owner's name with -Params appended, for example
  // MainForm-Params.
  if (FComponent && FComponent->Owner())
    return FComponent->Owner()->Name() + "-Params";
  return "";
}

void TIniSave::LoadValue() {
  std::unique_ptr<TIniFile> Ini = OpenIniFile();
  if (!Ini)
    return;
  const std::string Key = GetKeyName();
  const std::string Section = GetSectionName();
  const std::string Text = Ini->ReadString(Section, Key, "");
  // Remembers where the key was and what it held, so a later SaveIfChanged at the same place can
  // skip the write; any earlier loaded-value record is dropped.
  FKnownPlace = TKeyPlace{Ini->FileName(), Section, Key};
  FKnownText = Text;
  FLoadedText.reset();
  // An empty or missing key leaves the property as it is.
  if (!Text.empty())
    SetAsString(Text);
}

void TIniSave::SaveValue() {
  std::unique_ptr<TIniFile> Ini = OpenIniFile();
  if (!Ini)
    return;
  const std::string Text = GetAsString();
  const std::string Key = GetKeyName();
  const std::string Section = GetSectionName();
  Ini->WriteString(Section, Key, Text);
  FKnownPlace = TKeyPlace{Ini->FileName(), Section, Key};
  FKnownText = Text;
  FLoadedText.reset();
}

TIniSave::TKeyPlace TIniSave::Place() {
  return {IniFilePath(FIniName), GetSectionName(), GetKeyName()};
}

void TIniSave::SaveIfChanged() {
  const std::string Text = GetAsString();
  // Writes unless the place is the one last read or written and the current text equals either the
  // text found there or the value recorded by KnowLoadedValue. For example, a file holding 7 loads
  // as grayed, which reads back as "2"; once KnowLoadedValue has recorded "2", an unchanged box is
  // not written.
  if (FKnownPlace && *FKnownPlace == Place() && (FKnownText == Text || FLoadedText == Text))
    return;
  SaveValue();
}

// A missing key is not known to hold the value: it is written as before.
void TIniSave::KnowLoadedValue() {
  if (FKnownPlace && !FKnownText.empty())
    FLoadedText = GetAsString();
}

void TIniSave::StoreValue() {
  // Nothing is written while the component is still loading.
  if (FComponent && !(FComponent->ComponentState() & csLoading))
    SaveValue();
}

void TIniSave::AutoStore() {
  if (FAutoSave)
    StoreValue();
}

void TIniSave::SetAsString(const std::string& Value) {
  SetStrPropByName(FComponent, FPropName, Value);
}

std::string TIniSave::GetAsString() const {
  return GetStrPropByName(FComponent, FPropName, "");
}

bool TIniSave::IsGenNameStored() {
  return GenName() != DefaultGenName();
}

bool TIniSave::IsPropNameStored() {
  // PropName is stored only when it differs from AsString.
  return FPropName != "AsString";
}

const TClassInfo& TCheckBoxIni::StaticClassInfo() {
  static const TClassInfo Info(
      &TCheckBox::StaticClassInfo(),
      {{"Ini", TTypeKind::tkClass, {}, {}},
       StrProp<TCheckBoxIni>("AsString", &TCheckBoxIni::GetAsString, &TCheckBoxIni::SetAsString),
       {"Align", TTypeKind::tkEnumeration, {}, {}}});
  return Info;
}

TCheckBoxIni::TCheckBoxIni(TComponent* AOwner)
    : TCheckBox(AOwner), FIni(std::make_unique<TIniSave>(this)) {
  // With AutoSave on, each Click writes the new state at once.
  FIni->SetAutoSave(true);
}

// The binding goes first and writes nothing: every change has been stored as it happened.
TCheckBoxIni::~TCheckBoxIni() {
  FIni.reset();
}

void TCheckBoxIni::Loaded() {
  TCheckBox::Loaded();
  // The file's value is applied after the base class has finished loading.
  FIni->LoadValue();
}

void TCheckBoxIni::Click() {
  TCheckBox::Click();
  // The state is stored only after the base Click has run.
  FIni->AutoStore();
}

TCheckBoxState StoredCheckBoxState(const std::string& Text) {
  // Unreadable text reads as 0 and numbers are clamped: "7" gives cbGrayed, "-1" gives
  // cbUnchecked.
  return static_cast<TCheckBoxState>(ClampInt(StrToIntDef(Text, 0), 0, 2));
}

void TCheckBoxIni::SetAsString(const std::string& Value) {
  SetState(StoredCheckBoxState(Value));
}

std::string TCheckBoxIni::GetAsString() const {
  // The state as its number: 0, 1 or 2.
  return std::to_string(static_cast<int>(State()));
}

void TCheckBoxIni::SetName(const std::string& NewName) {
  const std::string OldName = Name();
  TCheckBox::SetName(NewName);
  // The old name is taken before the rename, because CaptionFromName needs both the old and the
  // new name.
  SetCaption(CaptionFromName(NewName, OldName, Caption()));
}

// The caption keeps following the name with a prefix left off: the prefix that separated the
// old caption from the old name, or else the generic name taken from the class.
std::string TCheckBoxIni::CaptionFromName(const std::string& NewName, const std::string& OldName,
                                          const std::string& Caption) const {
  const std::string Generic = ClassName().substr(1, 50);
  const size_t At = FindText(OldName, Caption);
  // Only a caption that is the tail of the old name, after a non-empty prefix, counts: old name
  // cbSound with caption Sound gives the prefix cb, and the new name cbVolume then gives the
  // caption Volume. Letters compare without regard to case.
  if (At != std::string::npos && At > 0 && At + Caption.size() == OldName.size()) {
    const std::string Prefix = OldName.substr(0, At);
    if (StartsText(Prefix, NewName))
      return NewName.substr(Prefix.size(), 200);
  }
  // Otherwise a caption that begins with the generic name loses that part; any other caption stays
  // as it is.
  if (StartsText(Generic, Caption))
    return Caption.substr(Generic.size(), 200);
  return Caption;
}
