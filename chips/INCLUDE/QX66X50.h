/* QX66X50: every register of the chip under the name of its table in chips/README.md (PA, INTC0,
   TMRC), with its named bits (PA0, EMI, TON, PSC), and beside them the _name forms: a register is
   _name (its byte), a pin _name<n> (one bit), as the unbonded-pin set-up uses them. The flags of
   STATUS are _c, _ac, _z, _ov, _pdf and _to only: a name C or Z would be taken from every program. */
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

/* The indirect-access pointers and data registers, the bank registers and the table pointer, for
   C routines that walk data memory through them, and the accumulator and the program counter's
   low byte, which the compiler's own code uses (a program reads them, it does not write them).
   TBLH is read-only. */
DEFINE_SFR(unsigned char, _iar0, 0x00);
#define IAR0 _iar0
DEFINE_SFR(unsigned char, _mp0, 0x01);
#define MP0 _mp0
DEFINE_SFR(unsigned char, _iar1, 0x02);
#define IAR1 _iar1
DEFINE_SFR(unsigned char, _mp1l, 0x03);
#define MP1L _mp1l
DEFINE_SFR(unsigned char, _mp1h, 0x04);
#define MP1H _mp1h
DEFINE_SFR(unsigned char, _acc, 0x05);
#define ACC _acc
DEFINE_SFR(unsigned char, _pcl, 0x06);
#define PCL _pcl
DEFINE_SFR(unsigned char, _tblp, 0x07);
#define TBLP _tblp
DEFINE_SFR(unsigned char, _tblh, 0x08);
#define TBLH _tblh
DEFINE_SFR(unsigned char, _tbhp, 0x09);
#define TBHP _tbhp
DEFINE_SFR(unsigned char, _pbp, 0x0B);
#define PBP _pbp
DEFINE_SFR(unsigned char, _iar2, 0x0C);
#define IAR2 _iar2
DEFINE_SFR(unsigned char, _mp2l, 0x0D);
#define MP2L _mp2l
DEFINE_SFR(unsigned char, _mp2h, 0x0E);
#define MP2H _mp2h
DEFINE_SFR(unsigned char, _tmr, 0x10);
#define TMR _tmr

/* STATUS: C (bit 0), AC (bit 1), Z (bit 2), OV (bit 3), PDF (bit 4), TO (bit 5). */
typedef union {
    unsigned char byte;
    struct {
        unsigned char c : 1;
        unsigned char ac : 1;
        unsigned char z : 1;
        unsigned char ov : 1;
        unsigned char pdf : 1;
        unsigned char to : 1;
    } bits;
} __status_bits;
DEFINE_SFR(__status_bits, __status, 0x0A);
#define _status __status.byte
#define STATUS _status
#define _c __status.bits.c
#define _ac __status.bits.ac
#define _z __status.bits.z
#define _ov __status.bits.ov
#define _pdf __status.bits.pdf
#define _to __status.bits.to

/* INTC0: EMI (bit 0), EEI (bit 1), ETI (bit 2), ETBI (bit 3), EIF (bit 4), TF (bit 5), TBF (bit 6). */
typedef union {
    unsigned char byte;
    struct {
        unsigned char emi : 1;
        unsigned char eei : 1;
        unsigned char eti : 1;
        unsigned char etbi : 1;
        unsigned char eif : 1;
        unsigned char tf : 1;
        unsigned char tbf : 1;
    } bits;
} __intc0_bits;
DEFINE_SFR(__intc0_bits, __intc0, 0x0F);
#define _intc0 __intc0.byte
#define INTC0 _intc0
#define _emi __intc0.bits.emi
#define EMI _emi
#define _eei __intc0.bits.eei
#define EEI _eei
#define _eti __intc0.bits.eti
#define ETI _eti
#define _etbi __intc0.bits.etbi
#define ETBI _etbi
#define _eif __intc0.bits.eif
#define EIF _eif
#define _tf __intc0.bits.tf
#define TF _tf
#define _tbf __intc0.bits.tbf
#define TBF _tbf

/* TMRC: PSC (bits 0-2), TON (bit 4). */
typedef union {
    unsigned char byte;
    struct {
        unsigned char psc : 3;
        unsigned char __r0 : 1;
        unsigned char ton : 1;
    } bits;
} __tmrc_bits;
DEFINE_SFR(__tmrc_bits, __tmrc, 0x11);
#define _tmrc __tmrc.byte
#define TMRC _tmrc
#define _psc __tmrc.bits.psc
#define PSC _psc
#define _ton __tmrc.bits.ton
#define TON _ton

/* TBC: TBSEL (bits 0-2), TBON (bit 4). */
typedef union {
    unsigned char byte;
    struct {
        unsigned char tbsel : 3;
        unsigned char __r0 : 1;
        unsigned char tbon : 1;
    } bits;
} __tbc_bits;
DEFINE_SFR(__tbc_bits, __tbc, 0x18);
#define _tbc __tbc.byte
#define TBC _tbc
#define _tbsel __tbc.bits.tbsel
#define TBSEL _tbsel
#define _tbon __tbc.bits.tbon
#define TBON _tbon

/* The ports and their pins. */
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
#define PA _pa
#define PA0 _pa0
#define PA1 _pa1
#define PA2 _pa2
#define PA3 _pa3
#define PA4 _pa4
#define PA5 _pa5
#define PA6 _pa6
#define PA7 _pa7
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
#define PAC _pac
#define PAC0 _pac0
#define PAC1 _pac1
#define PAC2 _pac2
#define PAC3 _pac3
#define PAC4 _pac4
#define PAC5 _pac5
#define PAC6 _pac6
#define PAC7 _pac7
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
#define PB _pb
#define PB0 _pb0
#define PB1 _pb1
#define PB2 _pb2
#define PB3 _pb3
#define PB4 _pb4
#define PB5 _pb5
#define PB6 _pb6
#define PB7 _pb7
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
#define PBC _pbc
#define PBC0 _pbc0
#define PBC1 _pbc1
#define PBC2 _pbc2
#define PBC3 _pbc3
#define PBC4 _pbc4
#define PBC5 _pbc5
#define PBC6 _pbc6
#define PBC7 _pbc7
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
#define PC _pc
#define PC0 _pc0
#define PC1 _pc1
#define PC2 _pc2
#define PC3 _pc3
#define PC4 _pc4
#define PC5 _pc5
#define PC6 _pc6
#define PC7 _pc7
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
#define PCC _pcc
#define PCC0 _pcc0
#define PCC1 _pcc1
#define PCC2 _pcc2
#define PCC3 _pcc3
#define PCC4 _pcc4
#define PCC5 _pcc5
#define PCC6 _pcc6
#define PCC7 _pcc7

#endif
