/*
 * Builds the three ways a command can end, each starting from a default reply and setting only the
 * fields that apply.
 */
#include "platform/cdrom/ScsiExchange.h"

namespace trackfuse::cdrom {

ScsiReply ScsiReply::Good(uint32_t cbTransferred) {
  ScsiReply reply;
  reply.bDelivered = true;
  reply.cbTransferred = cbTransferred;
  return reply;
}

ScsiReply ScsiReply::Check(const SenseData& sense, uint32_t cbTransferred) {
  ScsiReply reply;
  reply.bDelivered = true;
  reply.status = kCheckCondition;
  reply.sense = sense;
  // Tells the receiver that the full sense block is valid.
  reply.cbSense = SenseData::kLength;
  reply.cbTransferred = cbTransferred;
  return reply;
}

// bDelivered keeps its default of false.
ScsiReply ScsiReply::NotDelivered(uint32_t lError) {
  ScsiReply reply;
  reply.lError = lError;
  return reply;
}

} // namespace trackfuse::cdrom
