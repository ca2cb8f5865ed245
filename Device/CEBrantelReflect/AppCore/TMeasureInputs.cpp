/*
 * Copies the measurement settings of the configuration and the application context into one
 * TMeasureInputs value, then adds the connection limits from the thresholds ini file.
 */
#include "appcore/TMeasureInputs.h"

#include "appcore/ApplicationContext.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/ThresholdsIni.h"
#include "utility/TIni.h"

namespace {

void ReadConnectionLimits(TMeasureInputs& inputs)
{
  TIni ini(ThresholdsIniPath().c_str());
  // A nonzero result of Load leaves both limits at their initial values, with connectionLimitsRead
  // false to tell so.
  inputs.connectionLimitsRead = ini.Load() == 0;
  if (!inputs.connectionLimitsRead)
    return;
  // The file holds whole thousandths: a missing MaxLoss gives 1000 * 0.001 = 1.0, a missing MaxRef
  // gives -38.0.
  inputs.maxConnectionLoss = static_cast<float>(ReadConQualityInt(ini, "MaxLoss", 1000) * 0.001);
  inputs.maxConnectionReflectance = static_cast<float>(ReadConQualityInt(ini, "MaxRef", -38000) * 0.001);
}

}  // namespace

TMeasureInputs ReadMeasureInputs(const CApplicationContext& context)
{
  const CCEMorvikReflectConfig& config = context.GetAppConfiguration();
  TMeasureInputs inputs;
  inputs.liveMode = config.GetLiveModeMeasEnabled();
  inputs.beepAfterMeas = config.GetBeepAfterMeas();
  inputs.spanBegin = config.GetSpanBegin();
  inputs.ponMode = context.IsAppPonMode();
  inputs.splitterType = config.GetSplitterType();
  inputs.versionText = context.GetAppVersionString();
  inputs.templateNameEnabled = config.GetTemplateNameEnabled();
  inputs.nameTemplate = ReadTemplateSnapshot(config);
  ReadConnectionLimits(inputs);
  return inputs;
}
