/*
 * Owns a trace's data, whose blocks exist from construction on, and copies it together with file
 * name and Copy mark.
 */
#include "TRef.h"

TRef::TRef() : data(std::make_unique<TSorData>()) { data->CreateBlocks(); }

TRef::~TRef() = default;

void TRef::Assign(const TRef* other)
{
  if (other == nullptr || other == this)
    return;
  data->Assign(other->data.get());
  FileName = other->FileName;
  Copy = other->Copy;
}

// Without the parameter block the kind is empty and so matches no type.
std::string TRef::Kind() const { return data->ZRVParameters ? data->ZRVParameters->TYP.c_str() : ""; }
