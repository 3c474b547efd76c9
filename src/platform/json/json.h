// The JSON record layer: records with field tables, Go's encoding rules.
#pragma once

#include "platform/json/decoder.h"
#include "platform/json/reader.h"
#include "platform/json/record.h"
#include "platform/json/writer.h"
