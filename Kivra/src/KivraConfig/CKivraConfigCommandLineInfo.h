// The configurator's command line: switches ("-name" or "/name", names
// exact and case-sensitive) and the paths that follow registerdll,
// unregisterdll and log. A switch sets its pair as a whole, so the later of
// two opposite switches wins; unknown switches are ignored.
#pragma once

#include <string>
#include <vector>

class CKivraConfigCommandLineInfo {
public:
  // Enable and disable of one switchable thing; at most one is set.
  struct Switch {
    bool enable = false;
    bool disable = false;
    void set(bool on)
    {
      enable = on;
      disable = !on;
    }
  };

  // One argument as the class library hands it over: flag when it began
  // with '-' or '/' (the name without it), last for the final argument.
  // Throws std::runtime_error "Command line parameter missed" for a switch
  // while a path is expected, "Extra command line parameter" for a plain
  // parameter when none is.
  void ParseParam(const std::u16string& param, bool flag, bool last);
  // Every argument after the program's name.
  void parse(const std::vector<std::u16string>& arguments);

  bool nogui = false;
  Switch tooltips, icons, thumbnails, preview, propsheets, columns, properties, updatecheck;
  Switch registerdll;     // enable: registerdll, disable: unregisterdll
  Switch registerschema;  // enable: registerschema, disable: unregisterschema
  bool reregisterschema = false;
  bool log = false;
  std::u16string dllPath;
  std::u16string logPath;

private:
  enum class Pending { None, DllPath, LogPath };
  Pending m_Pending = Pending::None;
};
