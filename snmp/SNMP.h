// The whole SNMP object model and its BER codec.
#pragma once

#include "snmp/ByteArray.h"
#include "snmp/IntArray.h"
#include "snmp/SNMPBERCodec.h"
#include "snmp/SNMPInteger.h"
#include "snmp/SNMPMessage.h"
#include "snmp/SNMPNull.h"
#include "snmp/SNMPObject.h"
#include "snmp/SNMPObjectIdentifier.h"
#include "snmp/SNMPOctetString.h"
#include "snmp/SNMPPDU.h"
#include "snmp/SNMPSequence.h"
#include "snmp/SNMPUnknownObject.h"
