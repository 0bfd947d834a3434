#pragma once
// Compression as a whole: the algorithms and their codecs, and the compressed BLOB stream that
// keeps a value block by block.
#include "engine/compression/QORBZip2Codec.h"
#include "engine/compression/QORCompressedBLOBStream.h"
#include "engine/compression/QORCompressionCodec.h"
#include "engine/compression/QORPPMCodec.h"
#include "engine/compression/QORZlibCodec.h"
