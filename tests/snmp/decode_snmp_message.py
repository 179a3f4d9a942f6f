#!/usr/bin/python3
"""Decodes one SNMPv1 message with pyasn1's standard BER decoder and prints
its fields one per line, so the C++ encoder can be checked against an
independent decoder. Usage: decode_snmp_message.py FILE"""
import sys

from pyasn1.codec.ber import decoder
from pyasn1.type import namedtype, tag, univ


def implicit(base, cls, fmt, number):
    return base.tagSet.tagImplicitly(tag.Tag(cls, fmt, number))


class IpAddress(univ.OctetString):
    tagSet = implicit(univ.OctetString, tag.tagClassApplication, tag.tagFormatSimple, 0)


class TimeTicks(univ.Integer):
    tagSet = implicit(univ.Integer, tag.tagClassApplication, tag.tagFormatSimple, 3)


class ObjectSyntax(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('integer', univ.Integer()),
        namedtype.NamedType('string', univ.OctetString()),
        namedtype.NamedType('object', univ.ObjectIdentifier()),
        namedtype.NamedType('null', univ.Null()),
        namedtype.NamedType('address', IpAddress()),
        namedtype.NamedType('ticks', TimeTicks()),
    )


class VarBind(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('name', univ.ObjectIdentifier()),
        namedtype.NamedType('value', ObjectSyntax()),
    )


class VarBindList(univ.SequenceOf):
    componentType = VarBind()


def request_pdu(number):
    class PDU(univ.Sequence):
        tagSet = implicit(univ.Sequence, tag.tagClassContext, tag.tagFormatConstructed, number)
        componentType = namedtype.NamedTypes(
            namedtype.NamedType('request-id', univ.Integer()),
            namedtype.NamedType('error-status', univ.Integer()),
            namedtype.NamedType('error-index', univ.Integer()),
            namedtype.NamedType('variable-bindings', VarBindList()),
        )
    return PDU()


class TrapPDU(univ.Sequence):
    tagSet = implicit(univ.Sequence, tag.tagClassContext, tag.tagFormatConstructed, 4)
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('enterprise', univ.ObjectIdentifier()),
        namedtype.NamedType('agent-addr', IpAddress()),
        namedtype.NamedType('generic-trap', univ.Integer()),
        namedtype.NamedType('specific-trap', univ.Integer()),
        namedtype.NamedType('time-stamp', TimeTicks()),
        namedtype.NamedType('variable-bindings', VarBindList()),
    )


class PDUs(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('get-request', request_pdu(0)),
        namedtype.NamedType('get-next-request', request_pdu(1)),
        namedtype.NamedType('get-response', request_pdu(2)),
        namedtype.NamedType('set-request', request_pdu(3)),
        namedtype.NamedType('trap', TrapPDU()),
    )


class Message(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('version', univ.Integer()),
        namedtype.NamedType('community', univ.OctetString()),
        namedtype.NamedType('data', PDUs()),
    )


def show(kind, value):
    if kind in ('integer', 'ticks'):
        return str(int(value))
    if kind == 'string':
        return bytes(value).hex()
    if kind == 'address':
        return '.'.join(str(b) for b in bytes(value))
    if kind == 'object':
        return str(value)
    return ''


def main():
    with open(sys.argv[1], 'rb') as f:
        data = f.read()
    message, rest = decoder.decode(data, asn1Spec=Message())
    if rest:
        sys.exit('trailing bytes: %s' % bytes(rest).hex())
    print('version', int(message['version']))
    print('community', bytes(message['community']).decode('latin-1'))
    kind = message['data'].getName()
    pdu = message['data'].getComponent()
    print('pdu', kind)
    if kind == 'trap':
        print('enterprise', pdu['enterprise'])
        print('agent-addr', show('address', pdu['agent-addr']))
        for field in ('generic-trap', 'specific-trap', 'time-stamp'):
            print(field, int(pdu[field]))
    else:
        for field in ('request-id', 'error-status', 'error-index'):
            print(field, int(pdu[field]))
    for bind in pdu['variable-bindings']:
        kind = bind['value'].getName()
        print('varbind', bind['name'], kind, show(kind, bind['value'].getComponent()))


if __name__ == '__main__':
    main()
