/* QX66X50: the port registers and their pins, for C programs that name them.
   A register is _name (its byte) and a pin _name<n> (one bit), as the unbonded-pin set-up uses them. */
#ifndef QX66X50_H
#define QX66X50_H

#define DEFINE_SFR(sfr_type, sfr, addr) volatile sfr_type sfr @ addr
typedef union {
    unsigned char byte;
    struct {
        unsigned char b0 : 1; unsigned char b1 : 1; unsigned char b2 : 1; unsigned char b3 : 1;
        unsigned char b4 : 1; unsigned char b5 : 1; unsigned char b6 : 1; unsigned char b7 : 1;
    } bits;
} __sfr_byte;

/* The indirect-access pointers and data registers, the bank register and the table pointer, for
   C routines that walk data memory through them. */
DEFINE_SFR(unsigned char, _iar0, 0x00);
DEFINE_SFR(unsigned char, _mp0, 0x01);
DEFINE_SFR(unsigned char, _iar1, 0x02);
DEFINE_SFR(unsigned char, _mp1l, 0x03);
DEFINE_SFR(unsigned char, _mp1h, 0x04);
DEFINE_SFR(unsigned char, _tblp, 0x07);

DEFINE_SFR(__sfr_byte, __pa, 0x12);
#define _pa __pa.byte
#define _pa0 __pa.bits.b0
#define _pa1 __pa.bits.b1
#define _pa2 __pa.bits.b2
#define _pa3 __pa.bits.b3
#define _pa4 __pa.bits.b4
#define _pa5 __pa.bits.b5
#define _pa6 __pa.bits.b6
#define _pa7 __pa.bits.b7
DEFINE_SFR(__sfr_byte, __pac, 0x13);
#define _pac __pac.byte
#define _pac0 __pac.bits.b0
#define _pac1 __pac.bits.b1
#define _pac2 __pac.bits.b2
#define _pac3 __pac.bits.b3
#define _pac4 __pac.bits.b4
#define _pac5 __pac.bits.b5
#define _pac6 __pac.bits.b6
#define _pac7 __pac.bits.b7
DEFINE_SFR(__sfr_byte, __pb, 0x14);
#define _pb __pb.byte
#define _pb0 __pb.bits.b0
#define _pb1 __pb.bits.b1
#define _pb2 __pb.bits.b2
#define _pb3 __pb.bits.b3
#define _pb4 __pb.bits.b4
#define _pb5 __pb.bits.b5
#define _pb6 __pb.bits.b6
#define _pb7 __pb.bits.b7
DEFINE_SFR(__sfr_byte, __pbc, 0x15);
#define _pbc __pbc.byte
#define _pbc0 __pbc.bits.b0
#define _pbc1 __pbc.bits.b1
#define _pbc2 __pbc.bits.b2
#define _pbc3 __pbc.bits.b3
#define _pbc4 __pbc.bits.b4
#define _pbc5 __pbc.bits.b5
#define _pbc6 __pbc.bits.b6
#define _pbc7 __pbc.bits.b7
DEFINE_SFR(__sfr_byte, __pc, 0x16);
#define _pc __pc.byte
#define _pc0 __pc.bits.b0
#define _pc1 __pc.bits.b1
#define _pc2 __pc.bits.b2
#define _pc3 __pc.bits.b3
#define _pc4 __pc.bits.b4
#define _pc5 __pc.bits.b5
#define _pc6 __pc.bits.b6
#define _pc7 __pc.bits.b7
DEFINE_SFR(__sfr_byte, __pcc, 0x17);
#define _pcc __pcc.byte
#define _pcc0 __pcc.bits.b0
#define _pcc1 __pcc.bits.b1
#define _pcc2 __pcc.bits.b2
#define _pcc3 __pcc.bits.b3
#define _pcc4 __pcc.bits.b4
#define _pcc5 __pcc.bits.b5
#define _pcc6 __pcc.bits.b6
#define _pcc7 __pcc.bits.b7

#endif
