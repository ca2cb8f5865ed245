/*
 * Turns the arguments, one at a time, into the switch fields and paths. The only state carried
 * between calls is m_Pending, which says that the switch just read wants a path next. Order
 * therefore matters, both for the paths and for switches that overwrite each other.
 */
#include "CKivraConfigCommandLineInfo.h"

#include <stdexcept>

void CKivraConfigCommandLineInfo::ParseParam(const std::u16string& param, bool flag, bool)
{
  if (!flag) {
    switch (m_Pending) {
    case Pending::DllPath:
      dllPath = param;
      break;
    case Pending::LogPath:
      logPath = param;
      break;
    case Pending::None:
      throw std::runtime_error("Extra command line parameter");
    }
    m_Pending = Pending::None;
    return;
  }
  // A path cannot begin with '-' or '/', since parse would hand it over as a switch and it would
  // end here.
  if (m_Pending != Pending::None)
    throw std::runtime_error("Command line parameter missed");
  // The two arrays run in parallel: names[i] belongs to features[i], so both must be extended
  // together.
  Switch* const features[] = {&tooltips,   &icons,   &thumbnails, &preview,
                              &propsheets, &columns, &properties, &updatecheck};
  const char16_t* const names[] = {u"tooltips",   u"icons",   u"thumbnails", u"preview",
                                   u"propsheets", u"columns", u"properties", u"updatecheck"};
  if (param == u"nogui") {
    nogui = true;
  } else if (param == u"enableall" || param == u"disableall") {
    // Later switches still refine this: "-disableall -enableicons" leaves icons alone enabled.
    for (Switch* feature : features)
      feature->set(param == u"enableall");
  } else if (param == u"registerdll" || param == u"unregisterdll") {
    registerdll.set(param == u"registerdll");
    m_Pending = Pending::DllPath;
  } else if (param == u"registerschema" || param == u"unregisterschema") {
    registerschema.set(param == u"registerschema");
    reregisterschema = false;
  } else if (param == u"reregisterschema") {
    // Registering again and the plain pair exclude each other, so each clears the other and the
    // last one given counts.
    registerschema = Switch();
    reregisterschema = true;
  } else if (param == u"log") {
    log = true;
    m_Pending = Pending::LogPath;
  } else {
    for (size_t i = 0; i < std::size(names); ++i) {
      if (param == std::u16string(u"enable") + names[i])
        features[i]->set(true);
      else if (param == std::u16string(u"disable") + names[i])
        features[i]->set(false);
    }
  }
}

void CKivraConfigCommandLineInfo::parse(const std::vector<std::u16string>& arguments)
{
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    // An empty argument has no first character to test and counts as a plain parameter.
    const bool flag = !argument.empty() && (argument[0] == u'-' || argument[0] == u'/');
    ParseParam(flag ? argument.substr(1) : argument, flag, i + 1 == arguments.size());
  }
}
