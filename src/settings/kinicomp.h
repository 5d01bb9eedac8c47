#pragma once

#include "classes.h"
#include "inifiles.h"
#include "stdctrls.h"

#include <memory>
#include <optional>
#include <string>

// Where the INI file named Name lies. A Name with a "/" is taken as it stands; "-" gives the
// empty path; otherwise the program's own name stands in for an empty Name, ".ini" is added
// when there is no extension, and a file of that name in the current directory wins over the
// one in the program's settings folder, which is made where it is missing unless MakeFolder is
// false (a run that only reads).
std::string IniFilePath(const std::string& Name, bool MakeFolder = true);

// True for a program that is installed rather than a portable copy: its folder lies under /usr
// or /opt, the user may not write to it, or it is the bin folder of an installed tree (its own
// library folder, lib/<program name>, beside it).
bool IsInstalledProgram(const std::string& ProgramFile);

// The folder of the settings of the program ProgramFile, with a trailing "/": a portable copy
// keeps them beside itself; an installed program in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) under its own name, as Windows redirects the settings of a
// program installed under Program Files.
std::string SettingsFolder(const std::string& ProgramFile);

// A published text property of Component found by PropName, whose declared name must equal
// PropName exactly once the case-blind look-up has found it.
std::string GetStrPropByName(const TComponent* Component, const std::string& PropName,
                             const std::string& Default);
bool SetStrPropByName(TComponent* Component, const std::string& PropName, const std::string& Value);

int ClampInt(int Value, int Lo, int Hi);

// Ties one text property of a component to one key of the INI file. The file, the section and
// the key follow from the component's names unless a setting gives them; IniSection "-"
// switches the binding off.
class TIniSave : public TPersistent {
  DECLARE_CLASS_INFO()
public:
  explicit TIniSave(TComponent* AComponent);

  TComponent* Component() const { return FComponent; }

  bool AutoSave() const { return FAutoSave; }
  void SetAutoSave(bool Value) { FAutoSave = Value; }
  const std::string& IniName() const { return FIniName; }
  void SetIniName(const std::string& Value) { FIniName = Value; }
  const std::string& IniSection() const { return FIniSection; }
  void SetIniSection(const std::string& Value) { FIniSection = Value; }
  const std::string& SaveName() const { return FSaveName; }
  void SetSaveName(const std::string& Value) { FSaveName = Value; }
  const std::string& PropName() const { return FPropName; }
  void SetPropName(const std::string& Value) { FPropName = Value; }
  // Until set, the bound component's class name without its first character, at most 20
  // characters: taken when first asked for, so that it is the final class's name.
  std::string GenName() const;
  void SetGenName(const std::string& Value) { FGenName = Value; }

  virtual std::unique_ptr<TIniFile> OpenIniFile();
  virtual std::string GetKeyName();
  virtual std::string GetSectionName();
  virtual void LoadValue();
  virtual void SaveValue();
  // SaveValue, but only when the value's text differs from what this binding last read from its
  // key or wrote to it: at shut-down, a value this instance left alone must not overwrite a
  // newer one that another instance wrote meanwhile.
  virtual void SaveIfChanged();
  // The value as just loaded counts as read: its text in this instance's regional convention,
  // when that differs from a stored text of the other convention, is not a change to write.
  void KnowLoadedValue();
  virtual void StoreValue();
  virtual void AutoStore();
  virtual void SetAsString(const std::string& Value);
  virtual std::string GetAsString() const;
  virtual bool IsGenNameStored();
  virtual bool IsPropNameStored();

private:
  std::string DefaultGenName() const;
  // Where a text was read or written: the file, the section and the key.
  struct TKeyPlace {
    std::string File, Section, Key;
    bool operator==(const TKeyPlace&) const = default;
  };
  TKeyPlace Place();
  // The text this binding last read from its key or wrote to it, and where that key is; empty
  // until it reads or writes.
  std::optional<TKeyPlace> FKnownPlace;
  std::string FKnownText;
  // The loaded value's own text, when the key held another text for it.
  std::optional<std::string> FLoadedText;

  bool FAutoSave = false;
  std::string FSaveName;
  std::string FIniName;
  std::string FIniSection;
  std::string FPropName = "AsString";
  // Fixed when first read, so that a base class's destructor still sees the final class's name.
  mutable std::optional<std::string> FGenName;
  TComponent* FComponent;
};

// The state a stored text gives a check box: a number read as the framework reads integers,
// held to 0 (unchecked), 1 (checked) and 2 (grayed); anything else is 0.
TCheckBoxState StoredCheckBoxState(const std::string& Text);

// A check box that stores its state ("0", "1" or "2") at every change and reads it back once
// its form has been loaded; its caption follows its name when renamed.
class TCheckBoxIni : public TCheckBox {
  DECLARE_CLASS_INFO()
public:
  explicit TCheckBoxIni(TComponent* AOwner);
  ~TCheckBoxIni() override;

  TIniSave* Ini() const { return FIni.get(); }

  void Loaded() override;
  void Click() override;
  void SetName(const std::string& NewName) override;

  virtual void SetAsString(const std::string& Value);
  virtual std::string GetAsString() const;

  // The caption that renaming from OldName to NewName gives Caption.
  std::string CaptionFromName(const std::string& NewName, const std::string& OldName,
                              const std::string& Caption) const;

private:
  std::unique_ptr<TIniSave> FIni;
};
