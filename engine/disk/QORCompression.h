#pragma once
// Compression as a whole: the algorithms and their codecs, and the compressed BLOB stream that
// keeps a value block by block.
#include "engine/disk/QORBZip2Codec.h"
#include "engine/disk/QORCompressedBLOBStream.h"
#include "engine/disk/QORCompressionCodec.h"
#include "engine/disk/QORPPMCodec.h"
#include "engine/disk/QORZlibCodec.h"
