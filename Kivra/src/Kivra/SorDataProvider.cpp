/*
 * Parses a source on first demand and keeps the outcome, so a failed load is not retried before
 * reset.
 */
#include "SorDataProvider.h"

void SorDataProvider::reset()
{
  m_HasSource = false;
  m_Loaded = false;
  m_Valid = false;
  releaseSource();
}

void SorDataProvider::load()
{
  if (m_HasSource && !m_Loaded) {
    m_Valid = loadData(m_Data);
    m_Loaded = true;
  }
}

bool SorDataProvider::isValid()
{
  load();
  return m_Valid;
}

Quendor::Sor::ZrvSorData& SorDataProvider::getData()
{
  load();
  return m_Data;
}
